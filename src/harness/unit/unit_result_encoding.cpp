/*
 * Flattens a unit work result into a byte string and rebuilds it from one. Both directions walk
 * the same fields in the same order, and nothing in the bytes names a field, so a field added,
 * dropped or moved on one side must change on the other too. Input that ends early or runs over
 * raises TWorkbenchError instead of yielding a partial result.
 */
#include "harness/unit/unit_result_encoding.h"

#include <cstring>
#include <type_traits>

#include "core/errors.h"

namespace {

class TWriter {
 public:
  template <typename T>
  void Put(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  // The length goes first as 64 bits, so the text may hold zero bytes: "abc" takes 8 + 3 = 11
  // bytes. As a non-template, this overload wins over the one above for a std::string.
  void Put(const std::string& text) {
    Put(static_cast<std::uint64_t>(text.size()));
    bytes_ += text;
  }
  void Put(const TX87Outcome& o) {
    Put(o.stored);
    Put(o.value.significand);
    Put(o.value.signExponent);
    Put(o.flags);
  }
  // A presence byte comes first, and an empty optional ends there.
  void Put(const std::optional<TUnitCase>& c) {
    Put(static_cast<std::uint8_t>(c.has_value()));
    if (!c) return;
    Put(c->operation);
    Put(c->width);
    Put(c->operand.bits);
    Put(c->operand.signExponent);
    Put(c->controlWord);
    Put(c->mxcsr);
    Put(c->staleFlags);
    Put(c->source);
    Put(c->expected);
    Put(c->observed);
    Put(c->statusWord);
    Put(c->detail);
  }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

class TReader {
 public:
  explicit TReader(std::string_view bytes) : bytes_(bytes) {}
  template <typename T>
  void Get(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    // Checked before the copy, so short input throws and leaves value untouched.
    Need(sizeof value);
    std::memcpy(&value, bytes_.data(), sizeof value);
    bytes_.remove_prefix(sizeof value);
  }
  void Get(std::string& text) {
    std::uint64_t size = 0;
    Get(size);
    Need(size);
    text.assign(bytes_.substr(0, size));
    bytes_.remove_prefix(size);
  }
  void Get(TX87Outcome& o) {
    Get(o.stored);
    Get(o.value.significand);
    Get(o.value.signExponent);
    Get(o.flags);
  }
  void Get(std::optional<TUnitCase>& c) {
    std::uint8_t present = 0;
    Get(present);
    // An absent case leaves c as it was, so the caller must pass an empty optional.
    if (!present) return;
    c.emplace();
    Get(c->operation);
    Get(c->width);
    Get(c->operand.bits);
    Get(c->operand.signExponent);
    Get(c->controlWord);
    Get(c->mxcsr);
    Get(c->staleFlags);
    Get(c->source);
    Get(c->expected);
    Get(c->observed);
    Get(c->statusWord);
    Get(c->detail);
  }
  bool Done() const { return bytes_.empty(); }

 private:
  void Need(std::size_t size) const {
    if (bytes_.size() < size) throw TWorkbenchError("a work item's result came back cut short");
  }
  std::string_view bytes_;
};

}  // namespace

std::string EncodeUnitWorkResult(const TUnitWorkResult& r) {
  TWriter w;
  w.Put(r.cases);
  w.Put(r.probes);
  w.Put(r.seconds);
  // No element counts are written: the decoder loops over a default-constructed result, whose
  // containers must have the same lengths as these.
  for (std::uint64_t count : r.counts) w.Put(count);
  for (const std::optional<TUnitCase>& first : r.firsts) w.Put(first);
  for (const TUnitControlResult& c : r.controls) {
    w.Put(c.controlWord);
    w.Put(c.probes);
    w.Put(c.disagreements);
    w.Put(c.kinds);
    w.Put(c.first);
  }
  return w.Take();
}

TUnitWorkResult DecodeUnitWorkResult(std::string_view bytes) {
  TReader in(bytes);
  TUnitWorkResult r;
  in.Get(r.cases);
  in.Get(r.probes);
  in.Get(r.seconds);
  for (std::uint64_t& count : r.counts) in.Get(count);
  for (std::optional<TUnitCase>& first : r.firsts) in.Get(first);
  for (TUnitControlResult& c : r.controls) {
    in.Get(c.controlWord);
    in.Get(c.probes);
    in.Get(c.disagreements);
    in.Get(c.kinds);
    in.Get(c.first);
  }
  // Leftover bytes mean the two sides disagree on the layout, though the reads themselves
  // succeeded.
  if (!in.Done()) throw TWorkbenchError("a work item's result came back with bytes to spare");
  return r;
}
