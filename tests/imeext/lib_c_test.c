/* The public header compiled as C, and the handle-less functions called from C: returns 0 when
 * every check holds, else the number of the first check that failed. */
#include <stdint.h>
#include <string.h>

#include "vorlen_ime.h"

int main(void) {
  int32_t count = -1;
  const char* stop = vorlen_punct_apply(0x2C, &count); /* "," */
  if (stop == NULL || strcmp(stop, "\xEF\xBC\x8C") != 0 || count != 0) return 1;
  if (vorlen_fullwidth_of(0x41) != 0xFF21) return 2;
  if (vorlen_version_is_newer("0.10.0", "0.9.78") != 1) return 3;
  const char* published = vorlen_published_version("{\"version\":\"1.2\"}");
  if (published == NULL || strcmp(published, "1.2") != 0) return 4;
  if (vorlen_ime_scheme_count() != 2 || vorlen_ime_scheme_allowed(0) != 1) return 5;
  if (vorlen_ime_save_user_json(NULL, NULL) != 0) return 6;
  if (vorlen_ime_user_snapshot(NULL) != NULL || vorlen_ime_user_snapshot_save(NULL, "x") != 0) {
    return 7;
  }
  vorlen_ime_user_snapshot_free(NULL);
  return 0;
}
