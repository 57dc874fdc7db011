#pragma once

// The library's call interface. Only integers, pointers and zero-terminated UTF-16 strings cross
// it; every failure is a result code plus the calling thread's last-error text, and no exception
// ever leaves these functions.
//
// Result codes of preview_parse and preview_parse_ex:
//    0  success; *out holds a new CadTqDocument, released with preview_free
//   -1  the path or the output pointer is null ("Invalid argument"); *out is not written
//   -2  no terminating zero among the first 32768 units of the path ("Path is too long")
//   -3  the read failed; the last-error text says why
//   -4  the parse worker thread could not be started
//   -5  an unexpected internal failure during the read
// On every code but -1, *out is null unless the call succeeded.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct CadTqDocument;

// Called synchronously on the parse worker with a stage and a value; 4294967295 carries no amount.
typedef void (*PreviewProgressFn)(uint64_t stage, uint64_t value);

int32_t preview_parse(const char16_t* path, struct CadTqDocument** out);
int32_t preview_parse_ex(const char16_t* path, struct CadTqDocument** out, PreviewProgressFn progress);

// Releases a scene of preview_parse, preview_parse_ex or the snapshot reader; null is ignored.
void preview_free(struct CadTqDocument* document);

// Writes the scene as a preview snapshot file. 0 success; -3 failure (last-error text set);
// -4 an unexpected internal failure stopped the save. Success leaves the last-error text alone.
int32_t preview_save_snapshot(const struct CadTqDocument* document, const char16_t* path);

#ifdef __cplusplus
}
#endif
