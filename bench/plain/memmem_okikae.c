/*
 * okikae_memmem: the same algorithm as a careful user's own program, kept for measurement only.
 *
 *   okikae_memmem INPUT [REFERENCE [OUTPUT]]     (defaults: reference.r, output.txt)
 *
 * It gives the bytes okikae_plain gives, piece by piece, pair by pair, each pair's
 * occurrences replaced left to right without overlap, but does the work as someone who knows
 * the C library would: the pairs are read once, with their lengths; a pair is searched with
 * the library's memmem, and a piece that holds it is copied once into a second buffer with
 * every occurrence replaced, the two buffers then trading places. The text rules, the piece of
 * 1023 bytes and the 64 MiB a piece may grow to are those of text_file.h, as in okikae_plain.
 */
#include <stddef.h>

#include "text_file.h"

struct pair {
  char* search;
  size_t search_length;
  char* replacement;
  size_t replacement_length;
};

/* Every pair of `reference` with a search text, in file order; their count in `count`. */
static struct pair* read_pairs(struct text_file* reference, size_t* count) {
  char search[TEXT_CAPACITY], replacement[TEXT_CAPACITY];
  struct pair* pairs = NULL;
  size_t capacity = 0;
  *count = 0;
  while (read_pair(reference, search, replacement)) {
    struct pair* p;
    if (search[0] == '\0') continue; /* found everywhere: skipped */
    if (*count == capacity) {
      capacity = capacity ? 2 * capacity : 256;
      pairs = realloc(pairs, capacity * sizeof *pairs);
      if (pairs == NULL) {
        fputs("okikae_memmem: out of memory\n", stderr);
        exit(2);
      }
    }
    p = &pairs[(*count)++];
    p->search_length = strlen(search);
    p->replacement_length = strlen(replacement);
    p->search = malloc(p->search_length + p->replacement_length + 2);
    if (p->search == NULL) {
      fputs("okikae_memmem: out of memory\n", stderr);
      exit(2);
    }
    p->replacement = p->search + p->search_length + 1;
    memcpy(p->search, search, p->search_length + 1);
    memcpy(p->replacement, replacement, p->replacement_length + 1);
  }
  return pairs;
}

static char buffers[2][WORK_CAPACITY];

/* Writes `text` (`length` bytes) with every occurrence of `p`'s search text replaced, left to
   right, into `out`, the first occurrence at `found`; returns the new length. */
static size_t replace_into(char* out, const char* text, size_t length, const char* found,
                           const struct pair* p) {
  const char* from = text;
  const char* end = text + length;
  size_t written = 0;
  while (found != NULL) {
    size_t before = (size_t)(found - from);
    if (written + before + p->replacement_length + (size_t)(end - found - p->search_length) >=
        WORK_CAPACITY)
      too_long("okikae_memmem");
    memcpy(out + written, from, before);
    memcpy(out + written + before, p->replacement, p->replacement_length);
    written += before + p->replacement_length;
    from = found + p->search_length;
    found = memmem(from, (size_t)(end - from), p->search, p->search_length);
  }
  memcpy(out + written, from, (size_t)(end - from));
  written += (size_t)(end - from);
  out[written] = '\0';
  return written;
}

int main(int argc, char** argv) {
  struct text_file input = {NULL, 0}, reference = {NULL, 0};
  FILE* output;
  struct pair* pairs;
  size_t count, length, i;
  int current = 0;
  open_run(argc, argv, "okikae_memmem", &input, &reference, &output);
  pairs = read_pairs(&reference, &count);
  while ((length = read_text_line(&input, buffers[current], LINE_CAPACITY)) > 0) {
    for (i = 0; i < count; ++i) {
      const char* found = memmem(buffers[current], length, pairs[i].search, pairs[i].search_length);
      if (found == NULL) continue;
      length = replace_into(buffers[1 - current], buffers[current], length, found, &pairs[i]);
      current = 1 - current;
    }
    write_text(output, buffers[current]);
  }
  fclose(output);
  fclose(reference.file);
  return fclose(input.file);
}
