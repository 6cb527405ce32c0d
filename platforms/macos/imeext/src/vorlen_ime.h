/* The flat C interface through which a host (the macOS front end, a test, any program) drives
 * the input method engine: handles over one input session each, plus a few process-wide helpers.
 * Plain C, usable from C, C++ and Objective-C.
 *
 * Rules shared by every function:
 * - Text arguments are NUL-terminated UTF-8; each invalid byte sequence is read as U+FFFD. An
 *   argument is copied before use and never kept, so a text that a function returned earlier
 *   may be passed back in, even to a function that writes the slot holding it.
 * - A NULL handle does nothing and returns the neutral result: 0, false, the caller's default for
 *   a settings getter, and for text the static empty text "" (never NULL) unless the function
 *   says NULL.
 * - Returned text is NUL-terminated UTF-8; a NUL inside a result comes back as U+FFFD. Unless a
 *   function says otherwise, the text lives in a slot of the handle: it stays valid until the
 *   next call that writes the same slot (named next to each function) or until the handle is
 *   freed. The caller never frees it nor writes through it. Only vorlen_ime_user_json_snapshot
 *   hands the caller text to release with free() (and vorlen_ime_user_snapshot a snapshot to
 *   release with vorlen_ime_user_snapshot_free).
 * - Booleans are one byte: an argument is true when non-zero; results are 0 or 1.
 * - No failure crosses the interface beyond the documented results; an internal failure such as
 *   exhausted memory ends the process.
 * - A handle is used by one thread at a time; the functions without a handle may run anywhere.
 */
#ifndef VORLEN_IME_H
#define VORLEN_IME_H

#include <stdint.h>

#if defined(__GNUC__)
#define VORLEN_IME_API __attribute__((visibility("default")))
#else
#define VORLEN_IME_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One input session with its result slots. Opaque. */
typedef struct ImeHandle ImeHandle;

/* ---- Handle, creation ---------------------------------------------------------------------- */

/* A new handle over the dictionary files index.json, phrases.json, words.json and the wubi86
 * table (each must name an existing regular file), with the word packs named by a JSON array of
 * pack ids (NULL, "" or "[]" for none). wordfreq.json, bigrams.json and packs/ are read beside
 * the index file. The first creation for a set of paths and packs builds the engine (or maps
 * its compiled image) and keeps it while a handle made from it lives; later ones copy it. NULL
 * when a path is NULL or missing, or the dictionary cannot be read (a build that failed is not
 * retried in this process until the files change). Release with vorlen_ime_free. */
VORLEN_IME_API ImeHandle* vorlen_ime_create(const char* index_path, const char* phrases_path,
                                            const char* words_path, const char* wubi_path,
                                            const char* packs_json);
/* Releases the handle and every text it returned. NULL is ignored. */
VORLEN_IME_API void vorlen_ime_free(ImeHandle* handle);
/* What the last vorlen_ime_create on this thread found wrong with the dictionary files. After
 * NULL: why (for a file that does not read, the loader's reason naming the file, the byte and
 * what is wrong there). After a handle: one line per file the engine was built without, joined
 * by LF, "{path}: {reason}": wordfreq.json, bigrams.json or the wubi86 table that exists but
 * cannot be opened or read ("{path}: byte 12: expected a string"); "" when every file loaded.
 * The text lives in a per-thread slot until the next vorlen_ime_create on the same thread. */
VORLEN_IME_API const char* vorlen_ime_create_notes(void);

/* ---- Typing and candidates ----------------------------------------------------------------- */

/* Feeds each ASCII letter of the text, lower-cased, into the composition; other characters are
 * ignored ("Ni3hao" feeds n i h a o). Nothing for NULL. */
VORLEN_IME_API void vorlen_ime_key(ImeHandle* handle, const char* text);
/* Tone-marked pinyin mode: appends each ASCII letter (lower-cased) or digit at the caret without
 * rebuilding the candidates. Nothing for NULL. */
VORLEN_IME_API void vorlen_ime_pinyin_key(ImeHandle* handle, const char* text);
VORLEN_IME_API void vorlen_ime_backspace(ImeHandle* handle);
/* 0 when the composition is empty, 1 when it holds one character, 2 when longer. */
VORLEN_IME_API uint8_t vorlen_ime_backspace_decision(ImeHandle* handle);
/* Clears the composition and the candidates. */
VORLEN_IME_API void vorlen_ime_cancel(ImeHandle* handle);
/* Rebuilds the candidates from the composition. */
VORLEN_IME_API void vorlen_ime_refresh(ImeHandle* handle);
/* The caret as a byte offset into the composition. */
VORLEN_IME_API uint32_t vorlen_ime_caret(ImeHandle* handle);
VORLEN_IME_API void vorlen_ime_caret_home(ImeHandle* handle);
VORLEN_IME_API void vorlen_ime_caret_end(ImeHandle* handle);
/* Whether the caret moved. */
VORLEN_IME_API uint8_t vorlen_ime_caret_left(ImeHandle* handle);
VORLEN_IME_API uint8_t vorlen_ime_caret_right(ImeHandle* handle);
/* The composition as typed. Slot: preedit (shared with vorlen_ime_pinyin_preview). */
VORLEN_IME_API const char* vorlen_ime_preedit(ImeHandle* handle);
/* The candidate list, one line per candidate joined by LF (no final LF, "" for none): display
 * text (what committing it writes, glyph tags included), TAB, source tag ("py", "ab", "wb", "pre",
 * "raw", or "py@" and a pack badge). Slot: candidates. */
VORLEN_IME_API const char* vorlen_ime_candidates(ImeHandle* handle);
/* Commits the candidate at this 0-based index (a negative index commits the typed letters, an
 * index past the end the first candidate) and learns from it; returns the committed text, with
 * glyph tags when annotation is on. The composition is cleared, except that the letters a
 * candidate did not stand for stay (with fresh candidates) when it stood for the front of them.
 * Slot: committed (shared with vorlen_ime_commit_preview, vorlen_ime_sentence and
 * vorlen_ime_pinyin_commit). */
VORLEN_IME_API const char* vorlen_ime_commit(ImeHandle* handle, int32_t index);
/* The text vorlen_ime_commit would give, without committing or learning. Slot: committed, so
 * a second call invalidates the text of the first. */
VORLEN_IME_API const char* vorlen_ime_commit_preview(ImeHandle* handle, int32_t index);
/* The whole-sentence candidate, committed and the composition cleared; "" when there is none
 * (the composition then stays). Slot: committed. */
VORLEN_IME_API const char* vorlen_ime_sentence(ImeHandle* handle);
/* The composition rendered with tone marks ("pin1" -> "pīn"). Slot: preedit. */
VORLEN_IME_API const char* vorlen_ime_pinyin_preview(ImeHandle* handle);
/* The same rendering, then the composition is cleared. Slot: committed. */
VORLEN_IME_API const char* vorlen_ime_pinyin_commit(ImeHandle* handle);
/* Up to 8 association suggestions after the previous text (NULL counts as ""; glyph tags in it
 * count as their characters), each as annotation would write it, joined by LF. Slot: suggest. */
VORLEN_IME_API const char* vorlen_ime_suggest(ImeHandle* handle, const char* previous);
/* The readings of a character, one line each joined by LF: reading with tone digit, TAB, with
 * tone mark, TAB, glyph, TAB, 1 or 0 for the default reading, TAB, the code point in decimal.
 * Slot: menu. */
VORLEN_IME_API const char* vorlen_ime_menu_readings(ImeHandle* handle, uint32_t code_point);
/* The text re-annotated with the reading chosen for that occurrence (0-based) of the character;
 * "" without touching the slot when text or reading is NULL. Slot: menu. */
VORLEN_IME_API const char* vorlen_ime_menu_fix(ImeHandle* handle, const char* text,
                                               uint32_t code_point, uint32_t occurrence,
                                               const char* reading);
/* The text re-annotated with automatic readings; "" without touching the slot for NULL text.
 * Slot: menu. */
VORLEN_IME_API const char* vorlen_ime_menu_auto_correct(ImeHandle* handle, const char* text);

/* ---- Settings ------------------------------------------------------------------------------
 * A getter returns the stored value, or the caller's default when the setting is unset or the
 * handle is NULL. The functions take and return these values as plain integers. */

/* Input modes. */
enum VorlenImeMode {
  VORLEN_IME_MODE_CHINESE = 0,
  VORLEN_IME_MODE_ENGLISH = 1,
  VORLEN_IME_MODE_TONE_PINYIN = 2
};
/* Schemes; 2 and above mix pinyin and wubi86 candidates in one list. */
enum VorlenImeScheme {
  VORLEN_IME_SCHEME_PINYIN = 0,
  VORLEN_IME_SCHEME_WUBI86 = 1,
  VORLEN_IME_SCHEME_MIXED = 2
};
/* Selectors of vorlen_ime_get_scheme_option. */
enum VorlenImeSchemeOption { VORLEN_IME_OPTION_PINYIN = 0, VORLEN_IME_OPTION_WUBI86 = 1 };
/* Selectors of vorlen_ime_get_feature_option. */
enum VorlenImeFeature {
  VORLEN_IME_FEATURE_SUGGEST = 0,
  VORLEN_IME_FEATURE_TYPO = 1,
  VORLEN_IME_FEATURE_FUZZY = 2
};

VORLEN_IME_API uint8_t vorlen_ime_get_mode(ImeHandle* handle, uint8_t default_mode);
/* Stores any value as given. */
VORLEN_IME_API void vorlen_ime_set_mode(ImeHandle* handle, uint8_t mode);
VORLEN_IME_API uint8_t vorlen_ime_get_full_width(ImeHandle* handle, uint8_t default_value);
VORLEN_IME_API void vorlen_ime_set_full_width(ImeHandle* handle, uint8_t on);
VORLEN_IME_API uint8_t vorlen_ime_get_cn_punct(ImeHandle* handle, uint8_t default_value);
VORLEN_IME_API void vorlen_ime_set_cn_punct(ImeHandle* handle, uint8_t on);
/* The live pronunciation annotation switch; the default only for a NULL handle. */
VORLEN_IME_API uint8_t vorlen_ime_get_correct(ImeHandle* handle, uint8_t default_value);
/* Sets the live switch and stores it. */
VORLEN_IME_API void vorlen_ime_set_correct(ImeHandle* handle, uint8_t on);
/* Sets the live switch only; the stored value is what the next save writes. */
VORLEN_IME_API void vorlen_ime_set_correct_for_session(ImeHandle* handle, uint8_t on);
/* The live annotation switch; false for a NULL handle. */
VORLEN_IME_API uint8_t vorlen_ime_correct_allowed(ImeHandle* handle);
/* The live scheme; 0 for a NULL handle. */
VORLEN_IME_API uint8_t vorlen_ime_get_scheme(ImeHandle* handle);
/* Switches and stores the scheme unless its option is stored as off; rebuilds the candidates. */
VORLEN_IME_API void vorlen_ime_set_scheme(ImeHandle* handle, uint8_t scheme);
/* Whether pinyin (VORLEN_IME_OPTION_PINYIN) or wubi86 (any other selector) may be used. */
VORLEN_IME_API uint8_t vorlen_ime_get_scheme_option(ImeHandle* handle, uint8_t selector,
                                                    uint8_t default_value);
/* Stores both options and leaves a scheme that is now off; both false is ignored. */
VORLEN_IME_API void vorlen_ime_set_scheme_options(ImeHandle* handle, uint8_t pinyin_allowed,
                                                  uint8_t wubi_allowed);
/* True only for VORLEN_IME_MODE_CHINESE: the scheme is switched in Chinese mode alone. */
VORLEN_IME_API uint8_t vorlen_ime_scheme_allowed(uint32_t mode);
/* The number of schemes a host cycles through: 2. */
VORLEN_IME_API uint32_t vorlen_ime_scheme_count(void);
/* True when either scheme option is stored as false; false for a NULL handle. */
VORLEN_IME_API uint8_t vorlen_ime_scheme_locked(ImeHandle* handle);
/* Association (VORLEN_IME_FEATURE_SUGGEST), typo correction (VORLEN_IME_FEATURE_TYPO) or fuzzy
 * sounds (any other selector). */
VORLEN_IME_API uint8_t vorlen_ime_get_feature_option(ImeHandle* handle, uint8_t selector,
                                                     uint8_t default_value);
/* Stores the three options, switches them live and rebuilds the candidates. */
VORLEN_IME_API void vorlen_ime_set_feature_options(ImeHandle* handle, uint8_t suggest, uint8_t typo,
                                                   uint8_t fuzzy);
/* Seconds before the idle status panel fades; 10 when unset or for a NULL handle. */
VORLEN_IME_API uint32_t vorlen_ime_get_auto_hide(ImeHandle* handle);
/* Stores any number of seconds; 0 turns fading off. */
VORLEN_IME_API void vorlen_ime_set_auto_hide(ImeHandle* handle, uint32_t seconds);
/* Copies the settings that a user data JSON text sets into the handle, leaving its learned
 * words, candidate order, packs and update state alone; nothing for NULL or unreadable text. A
 * setting this handle changed since it last loaded or successfully saved keeps its value: its
 * save may have failed (a lock held too long), and the next save writes it. */
VORLEN_IME_API void vorlen_ime_apply_toggles(ImeHandle* handle, const char* user_json);

/* ---- User data, lexicon, learning ---------------------------------------------------------- */

/* Installs the user data parsed from the JSON text; NULL or unreadable text installs the empty
 * record. True when the text was read as user data, so that a host can tell an unreadable file
 * (kept aside by the next save) from a loaded one. The merging saves below take the text as what
 * the file held and measure this handle's own changes from here. */
VORLEN_IME_API uint8_t vorlen_ime_load_user(ImeHandle* handle, const char* user_json);
/* How many learned words the last vorlen_ime_load_user left out for being over 64 characters
 * (an import of an older version took them; each cost seconds at every start); 0 for a NULL
 * handle and before any load. The handle's next save leaves them out of the file too (a merging
 * save keeps them only where another process wrote them since): a host that tells the user
 * saves at once, so that it tells once. */
VORLEN_IME_API uint32_t vorlen_ime_load_user_left_out(ImeHandle* handle);

/* Which save to use: a host that is the only one to save its folder, with one handle, calls
 * vorlen_ime_save_user. Where several processes or hosts (or several handles) share the folder,
 * use the merging save, vorlen_ime_save_user_merged, so that none drops what another learned.
 * A host that saves on a queue of its own takes vorlen_ime_user_snapshot on the handle's thread
 * and saves it there with vorlen_ime_user_snapshot_save (a merging save too).
 * vorlen_ime_save_user_json writes a given text (vorlen_ime_user_json_snapshot's) as it is. Every
 * save fails (-1, nothing written) when its locks are not free within 2 seconds in all (below). */

/* Writes the handle's user data atomically as userdata.json in the folder (created when
 * missing, mode 0700, with any missing parents made as any folder is), whatever another process
 * saved there, with a lineage (below): going on from the file's when the file is as this handle
 * last loaded or saved it, else a new one, so that no merging save takes the words the file now
 * lacks as removed. 1 written (the handle's text, as vorlen_ime_user_json gives it without the
 * lineage, is then also in the user-json slot), 0 nothing to do (NULL or empty folder, or the
 * file already holds this data with the lineage it would go on from), -1 failure (the file is
 * left as it was). */
VORLEN_IME_API int32_t vorlen_ime_save_user(ImeHandle* handle, const char* folder);
/* The same atomic save of a given text, written as it is; takes no handle and may run on any
 * thread. A text of vorlen_ime_user_json_snapshot carries no lineage, so merging saves
 * take nothing away for the file it writes (see the saves beside other processes below). A
 * userdata.json that exists but cannot be read as user data is kept beside it under a new name
 * (userdata.json.unreadable, or .unreadable.1 and so on) before it is replaced. 1 written, 0 NULL
 * or empty argument or identical file, -1 failure. */
VORLEN_IME_API int32_t vorlen_ime_save_user_json(const char* user_json, const char* folder);
/* The handle's user data as JSON. Slot: user-json (also written by a successful
 * vorlen_ime_save_user). */
VORLEN_IME_API const char* vorlen_ime_user_json(ImeHandle* handle);
/* The handle's user data as JSON in a new allocation that the caller releases with free();
 * NULL for a NULL handle. */
VORLEN_IME_API char* vorlen_ime_user_json_snapshot(ImeHandle* handle);
/* Adds the built-in words not learned yet; the number added. */
VORLEN_IME_API uint32_t vorlen_ime_seed_brand_words(ImeHandle* handle);
/* Learns the word under its typed key (toneless pinyin letters or a wubi code); nothing when
 * either text is NULL. */
VORLEN_IME_API void vorlen_ime_learn(ImeHandle* handle, const char* key, const char* word);
/* Whether the word was removed; false when either text is NULL. */
VORLEN_IME_API uint8_t vorlen_ime_unlearn(ImeHandle* handle, const char* key, const char* word);
/* Learns the LF-separated pieces (empty pieces dropped) as one sequence of commits; whether
 * anything was learned; false for NULL. */
VORLEN_IME_API uint8_t vorlen_ime_learn_sequence_immediate(ImeHandle* handle, const char* text);
/* Forgets every learned word and candidate order; 1. */
VORLEN_IME_API int32_t vorlen_ime_lexicon_clear(ImeHandle* handle);
/* The learned words as lexicon text; NULL for a NULL handle. Slot: lexicon-export. */
VORLEN_IME_API const char* vorlen_ime_lexicon_export(ImeHandle* handle);
/* Adds the lines of a lexicon text (NULL counts as "") to the learned words: the number of lines
 * taken when above 0, else minus the number refused, else 0. The first refusal goes to the
 * last-error slot. */
VORLEN_IME_API int32_t vorlen_ime_lexicon_import(ImeHandle* handle, const char* text);
/* Replaces the learned words by the lines of a lexicon text; result as for the import. When
 * every line is refused the learned words stay as they were. */
VORLEN_IME_API int32_t vorlen_ime_lexicon_replace(ImeHandle* handle, const char* text);
/* The save of a lexicon editor, measured from what it showed: `shown` is the text it was filled
 * with (vorlen_ime_lexicon_export's), `edited` what it holds now (NULL counts as ""). Each line of
 * `edited` that is not a line of `shown` gives its word as a line of vorlen_ime_lexicon_replace
 * does (readings, count and pin of the line); the words that a line of `shown` names and no line
 * of `edited` names (taken or refused) are removed. A line left as shown changes nothing, and a
 * word learned after the editor was filled stays, also when every line is deleted. Result and
 * last-error slot as for the import, over every line of `edited`; when every word line is
 * refused nothing changes. */
VORLEN_IME_API int32_t vorlen_ime_lexicon_edit(ImeHandle* handle, const char* shown,
                                               const char* edited);
/* How many lines of a lexicon text (NULL counts as "") the learned words hold as the line gives
 * them: a line an import would take whose word is learned with the line's readings. Refused,
 * empty and comment lines count as none, and so does a line whose word is gone or has other
 * readings (removed or changed elsewhere, or a second line of the word that gave other readings).
 * After an editor's save, how many of its lines were stored; 0 for a NULL handle. */
VORLEN_IME_API uint32_t vorlen_ime_lexicon_lines_held(ImeHandle* handle, const char* text);
/* The first refusal of the last import or replace ("第 3 行：..."); NULL for a NULL handle and when
 * no line was refused. Slot: last-error, valid until the next import or replace. */
VORLEN_IME_API const char* vorlen_ime_lexicon_last_error(ImeHandle* handle);
/* The same function under its older name. */
VORLEN_IME_API const char* vorlen_ime_last_error(ImeHandle* handle);
/* "{day}|{0 or 1}": the day of the last version check ("" before any) and whether a version
 * newer than this engine's is known. Slot: update-state. */
VORLEN_IME_API const char* vorlen_ime_update_state(ImeHandle* handle);
/* Records the day of a version check and the latest version found; a NULL or empty argument
 * leaves its value as it was. True when a version was recorded. */
VORLEN_IME_API uint8_t vorlen_ime_record_update_check(ImeHandle* handle, const char* day,
                                                      const char* latest_version);
/* Forgets the newer version recorded. */
VORLEN_IME_API void vorlen_ime_clear_update_flag(ImeHandle* handle);
/* The enabled pack ids as a JSON array ("[]" for none). Slot: packs. */
VORLEN_IME_API const char* vorlen_ime_get_packs(ImeHandle* handle);
/* Replaces the enabled pack ids by a JSON array of ids (NULL or unreadable: none). The engine
 * keeps its packs; a handle created with the new list uses them. */
VORLEN_IME_API void vorlen_ime_set_packs(ImeHandle* handle, const char* packs_json);

/* ---- Saving beside other processes ---------------------------------------------------------
 * Several processes may keep their user data in one folder (two terminal hosts, a host beside
 * the front end), and a process may hold several handles. The plain saves above write a
 * handle's whole record, so the last save wins. The merging saves below keep what each learned:
 * when userdata.json changed since this handle last loaded it (vorlen_ime_load_user) or saved
 * it, they read it again and apply onto it only this handle's own changes since then (words
 * learned or removed, their counts and pins, candidate order, settings, packs, version-check
 * state), then save it atomically as vorlen_ime_save_user_json does. The file keeps no record
 * of removed words. It carries a lineage ("lineage": a list of ids of 16 hex digits, each a
 * random number, no clock, nothing of the user's text): every save that writes the file draws
 * a new id and puts it first; a merging save keeps after it the ids of the file it went onto,
 * the 255 newest, and so does a save writing this handle's record over the file as the handle
 * last loaded or saved it, while a save writing a whole record over another process's data
 * (vorlen_ime_save_user, a save over an unreadable file) starts with its id alone. A word or
 * candidate order that the file lacks is taken away only where the file's ids hold the newest id
 * of the file this handle last loaded or saved: the file descends from that one through merging
 * saves, and one of them removed it. Even then, one that this handle removed itself since (a
 * lexicon clear, replace or edit, an unlearn) and learned again stays, however few its uses: the
 * handle keeps what it removed in memory until its next load or save. A file without that id
 * takes nothing away, and the candidate order it holds for a key stands as its writer left it: an
 * earlier version's file or a text of vorlen_ime_user_json or vorlen_ime_user_json_snapshot
 * written with vorlen_ime_save_user_json (they carry no lineage), a file started afresh, and an
 * older copy of the file put back by something outside the library (a restored backup, a
 * file-sync tool that let another machine's copy win a conflict), which holds none of the ids
 * written after it: the words saved since stay. What this gives up: where such a file came
 * between, or the file went through 256 saves or more since this handle last loaded or saved, a
 * removal may come back; no word is lost. A lineage in another form counts as none. Older
 * versions skip the lineage as a key they do not know; this one skips the removal records of the
 * previous version, whatever they hold. Settings taken with vorlen_ime_apply_toggles count as
 * read, not as this handle's changes. A handle's data does not take in what other processes
 * wrote; a load does. A handle's changes are measured from its last load or save wherever that
 * went: save one handle to one folder.
 *
 * Every save of this library, in every process, holds a lock from reading the file to replacing
 * it: the lock on userdata.json.lock in the folder, opened to write (created mode 0600, never
 * through a symbolic link), which only the folder's owner can take. Where that lock file cannot
 * be opened to write, is not the folder owner's (root's, left by a run under sudo) or is not a
 * regular file, the folder's own lock serves instead, with the lock file's where it opens. A save
 * waits 2 seconds at most in all, other saves of its own process included; when its locks are not
 * free by then, or none can be had at all, it fails and writes nothing. Where userdata.json is a
 * symbolic link of the saving user to a regular file of that user (or to a name not taken yet) in
 * a folder the user may write, and every further link and folder on the way is the saving user's
 * or root's, that file is replaced and the link stays; the save then also holds the lock file
 * beside that file ("{its name}.lock", which must be the saving user's, under that one name), so
 * that all folders reaching one file take one lock. Any other link is replaced by a new file of
 * mode 0600, which starts from the text of the file the link names only where that file and the
 * link are the saving user's. */

/* The merging save of the handle's user data, on the handle's thread. 1 written, 0 nothing to
 * do (NULL or empty folder, or the file already holds the result), -1 failure (the file is left
 * as it was). The user-json slot is left alone. */
VORLEN_IME_API int32_t vorlen_ime_save_user_merged(ImeHandle* handle, const char* folder);

/* A handle's user data taken for a merging save on another thread (a serial save queue).
 * Opaque. */
typedef struct VorlenUserSnapshot VorlenUserSnapshot;

/* Takes a snapshot of the handle's user data, on the handle's thread; NULL for a NULL handle.
 * The snapshot does not depend on the handle: it may be saved and freed on any thread, also
 * after the handle was freed. The caller releases it with vorlen_ime_user_snapshot_free. */
VORLEN_IME_API VorlenUserSnapshot* vorlen_ime_user_snapshot(ImeHandle* handle);
/* The merging save of a snapshot; any thread, no handle touched; the snapshot stays the
 * caller's. Results as for vorlen_ime_save_user_merged; 0 also for a NULL snapshot. Save one
 * handle's snapshots in the order they were taken (one serial queue does it): a snapshot older
 * than one already saved, or taken before the handle's last vorlen_ime_load_user, writes nothing
 * and gives 0. A snapshot whose save failed may be saved again or dropped: the next snapshot's
 * save carries its changes too. */
VORLEN_IME_API int32_t vorlen_ime_user_snapshot_save(const VorlenUserSnapshot* snapshot,
                                                     const char* folder);
/* Releases a snapshot; NULL is ignored. */
VORLEN_IME_API void vorlen_ime_user_snapshot_free(VorlenUserSnapshot* snapshot);

/* ---- Punctuation, Shift, version, font (no handle) ----------------------------------------- */

/* Converts one punctuation key typed in Chinese punctuation mode. NULL when the key does not
 * convert (a letter, a non-scalar value): the caller inserts it itself and *count is left alone.
 * Otherwise the host first deletes the *count characters it inserted just before (0 for a plain
 * insert; 2 when a third "." turns "。。" into "……"), then inserts the text. count may be NULL.
 * The text lives in a per-thread slot until the next vorlen_punct_apply on the same thread. */
VORLEN_IME_API const char* vorlen_punct_apply(uint32_t code_point, int32_t* count);
/* Notes the character that the last commit ended with, so that "." after "3" stays ASCII.
 * Nothing for a value that is not a Unicode scalar value. */
VORLEN_IME_API void vorlen_punct_note_commit(uint32_t code_point);
/* Forgets this thread's punctuation history; open quotes stay open. */
VORLEN_IME_API void vorlen_punct_reset(void);
/* The full-width form of a printable ASCII character or the space; 0 for anything else. */
VORLEN_IME_API uint32_t vorlen_fullwidth_of(uint32_t code_point);
/* Whether the text ends with a phrase-ending mark; false for NULL. */
VORLEN_IME_API uint8_t vorlen_ime_ends_phrase(const char* text);
/* The mode to switch to for a short Shift tap in the current mode. One cycle serves the
 * process; any thread. */
VORLEN_IME_API uint32_t vorlen_ime_shift_tap(uint32_t current_mode);
/* Called for every other key, modifier or mouse action between Shift taps. */
VORLEN_IME_API void vorlen_ime_shift_note_other_key(void);
/* Forgets the taps, after the mode changed by other means. */
VORLEN_IME_API void vorlen_ime_shift_reset(void);
/* The version in a version service reply: the text after the last "version":" up to the next
 * double quote, as it stands (may be ""). NULL for NULL or without it. The text lives in a
 * per-thread slot until the next vorlen_published_version on the same thread. */
VORLEN_IME_API const char* vorlen_published_version(const char* reply_body);
/* Whether version a is newer than b, comparing dot-separated numbers ("0.10.0" is newer than
 * "0.9.78"); false when either is NULL. */
VORLEN_IME_API uint8_t vorlen_version_is_newer(const char* a, const char* b);
/* The version text of the annotation font file. The first call in the process reads it and every
 * later call returns the same answer whatever path it passes. NULL when that first path was
 * NULL or gave no version. The text lives as long as the process. */
VORLEN_IME_API const char* vorlen_ime_font_version(const char* font_path);

#ifdef __cplusplus
}
#endif

#endif /* VORLEN_IME_H */
