/* A handle over the real coredata/ driven from C: create, type, read the composition and the
 * candidates with a pack badge, commit, free. Returns 0 when every check holds, 77 (skipped)
 * without coredata/, else the number of the first check that failed. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "vorlen_ime.h"

static int exists(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return 0;
  fclose(file);
  return 1;
}

int main(void) {
  const char* dir = VORLEN_COREDATA_DIR;
  char index[1024], phrases[1024], words[1024], wubi[1024];
  snprintf(index, sizeof index, "%s/index.json", dir);
  snprintf(phrases, sizeof phrases, "%s/phrases.json", dir);
  snprintf(words, sizeof words, "%s/words.json", dir);
  snprintf(wubi, sizeof wubi, "%s/wubi86_min.json", dir);
  if (!exists(index)) return 77;

  if (vorlen_ime_create(NULL, phrases, words, wubi, NULL) != NULL) return 1;
  ImeHandle* handle = vorlen_ime_create(index, phrases, words, wubi, "[\"food\"]");
  if (handle == NULL) return 2;
  ImeHandle* second = vorlen_ime_create(index, phrases, words, wubi, "[\"food\"]");
  if (second == NULL) return 3;

  vorlen_ime_key(handle, "nihao");
  if (strcmp(vorlen_ime_preedit(handle), "nihao") != 0) return 4;
  const char* candidates = vorlen_ime_candidates(handle);
  /* "你好" first, then the characters of "ni". */
  if (strncmp(candidates, "\xE4\xBD\xA0\xE5\xA5\xBD\tpy\n", 10) != 0) return 5;
  if (vorlen_ime_caret(handle) != 5 || vorlen_ime_backspace_decision(handle) != 2) return 6;
  if (strcmp(vorlen_ime_preedit(second), "") != 0) return 7;
  if (strcmp(vorlen_ime_get_packs(second), "[]") != 0) return 8;
  vorlen_ime_cancel(handle);
  if (strcmp(vorlen_ime_candidates(handle), "") != 0) return 9;
  /* "叻沙" comes from the food pack and carries its badge "饮食". */
  vorlen_ime_key(handle, "lesha");
  if (strstr(vorlen_ime_candidates(handle),
             "\xE5\x8F\xBB\xE6\xB2\x99\tpy@\xE9\xA5\xAE\xE9\xA3\x9F") == NULL)
    return 11;
  vorlen_ime_cancel(handle);

  /* Committing: a preview changes nothing; the commit writes "你好" and ends the composition. */
  vorlen_ime_key(handle, "nihao");
  if (strcmp(vorlen_ime_commit_preview(handle, 0), "\xE4\xBD\xA0\xE5\xA5\xBD") != 0) return 12;
  if (strcmp(vorlen_ime_preedit(handle), "nihao") != 0) return 13;
  if (strcmp(vorlen_ime_commit(handle, 0), "\xE4\xBD\xA0\xE5\xA5\xBD") != 0) return 14;
  if (strcmp(vorlen_ime_preedit(handle), "") != 0 || strcmp(vorlen_ime_candidates(handle), "") != 0)
    return 15;
  /* The typed letters themselves, and a whole sentence that ends the composition. */
  vorlen_ime_key(handle, "xyz");
  if (strcmp(vorlen_ime_commit(handle, -1), "xyz") != 0) return 16;
  if (strcmp(vorlen_ime_sentence(handle), "") != 0) return 17;
  vorlen_ime_key(handle, "woaibeijing");
  if (strlen(vorlen_ime_sentence(handle)) == 0 || strcmp(vorlen_ime_preedit(handle), "") != 0)
    return 18;

  if (strcmp(vorlen_ime_candidates(NULL), "") != 0 || vorlen_ime_get_mode(NULL, 2) != 2) return 10;
  vorlen_ime_free(second);
  vorlen_ime_free(handle);
  vorlen_ime_free(NULL);
  return 0;
}
