// The x86-64 build's look, on SSE2 vectors.
#include <emmintrin.h>

#include <cstdint>

#include "lastuser/record_layout.h"
#include "lastuser/record_scan.h"

namespace trovane {
namespace {

using namespace record_layout;

inline __m128i Load(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Bit i set when byte i of the 16 at `p` is `byte`.
inline uint32_t Equal(const char* p, char byte) {
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(Load(p), _mm_set1_epi8(byte))));
}

// A record's lead: 13h, then thirteen 00h.
inline bool IsLead(const char* p) {
  const __m128i lead =
      _mm_setr_epi8(kRecordLead, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const uint32_t same =
      static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load(p), lead)));
  return (same & 0x3FFF) == 0x3FFF;
}

// The same, at the end of what is in view: the 16 bytes read end at the
// lead's last 00h.
inline bool IsLeadEndingTheView(const char* p) {
  const __m128i lead =
      _mm_setr_epi8(0, 0, kRecordLead, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const uint32_t same = static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(Load(p - 2), lead)));
  return (same & 0xFFFC) == 0xFFFC;
}

// Field text: anything but the bytes the log reader never lets through.
inline bool IsFieldByte(char byte) {
  return byte != 0x00 && byte != 0x1A;
}

}  // namespace

size_t UsualRecordAheadSse2(const char* p) {
  if (!IsLead(p)) return 0;
  // No 1Ah in the four slots (no length byte is one, nor a space), read
  // as ten blocks of 16 and one more up to their end.
  __m128i marks = _mm_setzero_si128();
  const __m128i mark = _mm_set1_epi8(0x1A);
  for (size_t at = kFirstSlot; at + 16 <= kField7Lead; at += 16) {
    marks = _mm_or_si128(marks, _mm_cmpeq_epi8(Load(p + at), mark));
  }
  marks = _mm_or_si128(marks, _mm_cmpeq_epi8(Load(p + kField7Lead - 16), mark));
  if (_mm_movemask_epi8(marks) != 0) return 0;
  // Each slot: its length, the text without 00h, then spaces to the end.
  constexpr uint64_t kWholeText = (uint64_t(1) << kSlotText) - 1;
  for (size_t slot = 0; slot < kSlots; ++slot) {
    const char* base = p + kFirstSlot + slot * kSlotSize;
    const unsigned length = static_cast<uint8_t>(base[0]);
    if (length > kLongestSlotText) return 0;
    const char* text = base + 1;
    const uint64_t spaces = uint64_t(Equal(text, ' ')) |
                            uint64_t(Equal(text + 16, ' ')) << 16 |
                            uint64_t(Equal(text + 24, ' ')) << 24;
    const uint64_t zeros =
        uint64_t(Equal(text, 0)) | uint64_t(Equal(text + 16, 0)) << 16;
    const uint64_t field = (uint64_t(1) << length) - 1;
    if ((zeros & field) != 0 || ((spaces | field) & kWholeText) != kWholeText) {
      return 0;
    }
  }
  // Field7 up to its first 00h, the six 00h, Field1's lead, five bytes of
  // Field1, the year and the two spaces; then the next record's lead.
  if (static_cast<uint8_t>(p[kField7Lead]) != kField7LeadByte) return 0;
  size_t at = kField7Lead + 1;
  size_t l7 = 0;
  while (l7 < kFieldMost && p[at + l7] != 0x00) {
    if (!IsFieldByte(p[at + l7])) return 0;
    ++l7;
  }
  at += l7;
  for (size_t i = 0; i < kField7Zeros; ++i, ++at) {
    if (p[at] != 0x00) return 0;
  }
  if (static_cast<uint8_t>(p[at++]) != kField1LeadByte) return 0;
  for (size_t i = 0; i < kFieldMost; ++i, ++at) {
    if (!IsFieldByte(p[at])) return 0;
  }
  for (size_t i = 0; i < kYearDigits; ++i, ++at) {
    if (p[at] < '0' || p[at] > '9') return 0;
  }
  for (size_t i = 0; i < kRecordEndSize; ++i, ++at) {
    if (p[at] != kRecordEnd[i]) return 0;
  }
  return IsLeadEndingTheView(p + at) ? at : 0;
}

size_t UsualRecordAhead(const char* bytes) {
  return UsualRecordAheadSse2(bytes);
}

}  // namespace trovane
