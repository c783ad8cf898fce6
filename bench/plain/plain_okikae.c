/*
 * okikae_plain: the straightforward algorithm, kept for measurement only.
 *
 *   okikae_plain INPUT [REFERENCE [OUTPUT]]     (defaults: reference.r, output.txt)
 *
 * It gives the bytes okikae gives on ordinary text and does the work the simplest way: the
 * input is read piece by piece with fgets into a 1024-byte line buffer; for every piece the
 * reference file is rewound and read again with fgets(256), two lines per pair; every pair is
 * applied at once by a plain left-to-right scan, and each occurrence is replaced in place by
 * cutting the line, copying its tail aside, appending the replacement text and the tail again.
 * Lines are written with fputs-like calls, every LF as CR LF.
 *
 * The text rules are those of text_file.h. Two buffers are larger than in the simplest form,
 * so that a line may grow through replacements and any tail fits; a line that would outgrow
 * them stops the run with a message.
 */
#include "text_file.h"

static void rewind_text(struct text_file* in) {
  rewind(in->file);
  in->ended = 0;
}

/* Leftmost occurrence of `pattern` in `text`, by trying every position in turn. */
static char* find_substring(char* text, const char* pattern) {
  size_t t = strlen(text), p = strlen(pattern), i, j;
  if (p > t) return NULL;
  for (i = 0; i + p <= t; ++i) {
    for (j = 0; j < p && text[i + j] == pattern[j]; ++j) {
    }
    if (j == p) return text + i;
  }
  return NULL;
}

static char tail[WORK_CAPACITY];

/* Replaces in place every occurrence of `search` in `line`, left to right. */
static void replace_all(char* line, const char* search, const char* replacement) {
  size_t s = strlen(search), r = strlen(replacement);
  char* at;
  if (s == 0) return; /* found everywhere: skipped */
  at = find_substring(line, search);
  while (at != NULL) {
    size_t before = (size_t)(at - line), rest = strlen(at + s);
    if (before + r + rest >= WORK_CAPACITY) too_long("okikae_plain");
    memcpy(tail, at + s, rest + 1);
    *at = '\0';
    strcat(line, replacement);
    strcat(line, tail);
    at = find_substring(at + r, search);
  }
}

static char line[WORK_CAPACITY];

int main(int argc, char** argv) {
  struct text_file input = {NULL, 0}, reference = {NULL, 0};
  char search[TEXT_CAPACITY], replacement[TEXT_CAPACITY];
  FILE* output;
  open_run(argc, argv, "okikae_plain", &input, &reference, &output);
  while (read_text_line(&input, line, LINE_CAPACITY) > 0) {
    while (read_pair(&reference, search, replacement)) replace_all(line, search, replacement);
    write_text(output, line);
    rewind_text(&reference);
  }
  fclose(output);
  fclose(reference.file);
  return fclose(input.file);
}
