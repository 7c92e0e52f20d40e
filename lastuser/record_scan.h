// The fast look at a Lastuser record in the middle of a file: where the
// usual record ends, when all of it and the next record's lead are in view.
// A walk through a long file spends most of its time asking this.
#ifndef TROVANE_LASTUSER_RECORD_SCAN_H_
#define TROVANE_LASTUSER_RECORD_SCAN_H_

#include <cstddef>

namespace trovane {

// The length of the record at `bytes` (at least kRecordLookahead bytes in
// view) when it is whole, its Field1 five bytes long, and the lead of the
// next record follows it; 0 when the full scan must tell. It never answers
// a length the full scan would not. The build's variant, chosen by the
// file CMake builds: SSE2 on x86-64; elsewhere none (always 0).
size_t UsualRecordAhead(const char* bytes);

// On SSE2 vectors, which every x86-64 processor has; built only there
// (record_scan_x86.cc).
size_t UsualRecordAheadSse2(const char* bytes);

}  // namespace trovane

#endif  // TROVANE_LASTUSER_RECORD_SCAN_H_
