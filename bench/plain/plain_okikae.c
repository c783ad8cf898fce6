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
 * Text rules applied by hand on the binary streams: CR LF reads as LF (also where the two
 * bytes fall into two reads), the first Ctrl-Z ends a file. Two buffers are larger than in
 * the simplest form, so that a line may grow through replacements and any tail fits; a line
 * that would outgrow them stops the run with a message. Zero bytes in the input are not kept
 * (okikae keeps them): the benchmark text holds none.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define LINE_CAPACITY 1024             /* one read of the input: at most 1023 bytes */
#define TEXT_CAPACITY 256              /* one read of the reference file: at most 255 bytes */
#define WORK_CAPACITY ((64 << 20) + 1) /* a line may grow to 64 MiB, as in okikae */

/* A binary stream read by the text rules. */
struct text_file {
  FILE* file;
  int ended; /* a Ctrl-Z was read: every further read reports the end */
};

/* fgets with the text rules; the result is the number of bytes stored, 0 at the end. */
static size_t read_text_line(struct text_file* in, char* buffer, int capacity) {
  size_t length;
  char* mark;
  if (in->ended || fgets(buffer, capacity, in->file) == NULL) return 0;
  length = strlen(buffer);
  if (length >= 2 && buffer[length - 2] == '\r' && buffer[length - 1] == '\n') {
    buffer[length - 2] = '\n';
    buffer[--length] = '\0';
  } else if (length >= 1 && buffer[length - 1] == '\r') {
    /* The buffer filled up on a CR: it and a following LF are one line end. */
    int next = getc(in->file);
    if (next == '\n')
      buffer[length - 1] = '\n';
    else if (next != EOF)
      ungetc(next, in->file);
  }
  mark = memchr(buffer, 0x1a, length);
  if (mark != NULL) {
    in->ended = 1;
    *mark = '\0';
    length = (size_t)(mark - buffer);
  }
  return length;
}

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
    if (before + r + rest >= WORK_CAPACITY) {
      fputs("okikae_plain: a line grew too long\n", stderr);
      exit(2);
    }
    memcpy(tail, at + s, rest + 1);
    *at = '\0';
    strcat(line, replacement);
    strcat(line, tail);
    at = find_substring(at + r, search);
  }
}

/* Removes the line end: the newline byte, when the text has one. */
static void chop(char* text) {
  char* newline = strchr(text, '\n');
  if (newline != NULL) *newline = '\0';
}

static int read_pair(struct text_file* reference, char* search, char* replacement) {
  if (read_text_line(reference, search, TEXT_CAPACITY) == 0) return 0;
  chop(search);
  if (read_text_line(reference, replacement, TEXT_CAPACITY) == 0) return 0;
  chop(replacement);
  return 1;
}

/* Writes `line`, every LF as CR LF. */
static void write_text(FILE* out, const char* line) {
  const char* newline;
  while ((newline = strchr(line, '\n')) != NULL) {
    fwrite(line, 1, (size_t)(newline - line), out);
    fputs("\r\n", out);
    line = newline + 1;
  }
  fputs(line, out);
}

static char line[WORK_CAPACITY];

int main(int argc, char** argv) {
  const char* reference_name = argc > 2 ? argv[2] : "reference.r";
  const char* output_name = argc > 3 ? argv[3] : "output.txt";
  struct text_file input = {NULL, 0}, reference = {NULL, 0};
  char search[TEXT_CAPACITY], replacement[TEXT_CAPACITY];
  FILE* output;
  if (argc < 2) {
    fputs("usage: okikae_plain INPUT [REFERENCE [OUTPUT]]\n", stderr);
    return 2;
  }
  input.file = fopen(argv[1], "rb");
  if (input.file == NULL) {
    perror(argv[1]);
    return 1;
  }
  reference.file = fopen(reference_name, "rb");
  if (reference.file == NULL) {
    perror(reference_name);
    return 1;
  }
  output = fopen(output_name, "wb");
  if (output == NULL) {
    perror(output_name);
    return 1;
  }
  while (read_text_line(&input, line, LINE_CAPACITY) > 0) {
    while (read_pair(&reference, search, replacement)) replace_all(line, search, replacement);
    write_text(output, line);
    rewind_text(&reference);
  }
  fclose(output);
  fclose(reference.file);
  return fclose(input.file);
}
