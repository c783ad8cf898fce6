/*
 * The text-file rules both plain programs read and write by, on binary streams: CR LF reads
 * as LF (also where the two bytes fall into two reads), the first Ctrl-Z ends a file, every
 * LF is written as CR LF. The input is read in pieces of at most 1023 bytes and reference.r
 * in texts of at most 255, each with fgets; a piece may grow to 64 MiB, its line end
 * counted, as in okikae. Zero bytes end what fgets stored (okikae keeps them in the input):
 * the benchmark text holds none.
 */
#ifndef OKIKAE_BENCH_TEXT_FILE_H
#define OKIKAE_BENCH_TEXT_FILE_H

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

/* Removes the line end: the newline byte, when the text has one. */
static void chop(char* text) {
  char* newline = strchr(text, '\n');
  if (newline != NULL) *newline = '\0';
}

/* Reads the next pair: two texts, their line ends removed; 0 when the file has no more. */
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

/* Stops the run: a piece would grow past WORK_CAPACITY. */
static void too_long(const char* program) {
  fprintf(stderr, "%s: a line grew too long\n", program);
  exit(2);
}

/* Opens the three files of a run from the command line, or stops with a message. */
static void open_run(int argc, char** argv, const char* program, struct text_file* input,
                     struct text_file* reference, FILE** output) {
  const char* reference_name = argc > 2 ? argv[2] : "reference.r";
  const char* output_name = argc > 3 ? argv[3] : "output.txt";
  if (argc < 2) {
    fprintf(stderr, "usage: %s INPUT [REFERENCE [OUTPUT]]\n", program);
    exit(2);
  }
  input->file = fopen(argv[1], "rb");
  if (input->file == NULL) {
    perror(argv[1]);
    exit(1);
  }
  reference->file = fopen(reference_name, "rb");
  if (reference->file == NULL) {
    perror(reference_name);
    exit(1);
  }
  *output = fopen(output_name, "wb");
  if (*output == NULL) {
    perror(output_name);
    exit(1);
  }
}

#endif
