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

inline bool IsFieldByte(char byte) {
  return record_layout::IsFieldByte(static_cast<uint8_t>(byte));
}

// The bytes from Field7's lead to the end of the next record's lead, as
// the record of 202 bytes has them (Field7 and Field1 five bytes each, the
// usual one): each place an exact byte, a field's byte or a digit. 38 of
// them, in three blocks of 16 at Field7's lead, 16 and 22 on.
constexpr size_t kTail = kLongestRecord + 1 + kLeadZeros - kField7Lead;
static_assert(kTail == 38);
constexpr char kTailBytes[kTail] = {kField7LeadByte,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    kField1LeadByte,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    ' ',
                                    ' ',
                                    kRecordLead,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0};
constexpr uint64_t kTailField = uint64_t(0x1F) << 1 | uint64_t(0x1F) << 13;
constexpr uint64_t kTailDigit = uint64_t(0xF) << 18;
constexpr uint64_t kTailAll = (uint64_t(1) << kTail) - 1;
constexpr uint64_t kTailExact = kTailAll & ~kTailField & ~kTailDigit;

// A mask of the 38 tail places from three blocks' masks.
inline uint64_t TailMask(uint32_t a, uint32_t b, uint32_t c) {
  return uint64_t(a) | uint64_t(b) << 16 | uint64_t(c) << 22;
}

inline uint32_t Mask(__m128i v) {
  return static_cast<uint32_t>(_mm_movemask_epi8(v));
}

bool IsLongestTail(const char* p) {
  const char* tail = p + kField7Lead;
  const __m128i v[3] = {Load(tail), Load(tail + 16), Load(tail + 22)};
  const size_t from[3] = {0, 16, 22};
  uint32_t exact[3], stop[3], digit[3];
  for (int i = 0; i < 3; ++i) {
    exact[i] = Mask(_mm_cmpeq_epi8(v[i], Load(kTailBytes + from[i])));
    stop[i] =
        Mask(_mm_or_si128(_mm_cmpeq_epi8(v[i], _mm_setzero_si128()),
                          _mm_cmpeq_epi8(v[i], _mm_set1_epi8(kEndOfFileByte))));
    const __m128i above_zero = _mm_sub_epi8(v[i], _mm_set1_epi8('0'));
    digit[i] = Mask(
        _mm_cmpeq_epi8(_mm_min_epu8(above_zero, _mm_set1_epi8(9)), above_zero));
  }
  return (TailMask(exact[0], exact[1], exact[2]) & kTailExact) == kTailExact &&
         (TailMask(stop[0], stop[1], stop[2]) & kTailField) == 0 &&
         (TailMask(digit[0], digit[1], digit[2]) & kTailDigit) == kTailDigit;
}

}  // namespace

size_t UsualRecordAheadSse2(const char* p) {
  if (!IsLead(p)) return 0;
  // No 1Ah in the four slots (no length byte is one, nor a space), read
  // as ten blocks of 16 and one more up to their end.
  __m128i marks = _mm_setzero_si128();
  const __m128i mark = _mm_set1_epi8(kEndOfFileByte);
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
  if (IsLongestTail(p)) return kLongestRecord;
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
