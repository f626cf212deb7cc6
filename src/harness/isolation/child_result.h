// How a child process's result travels back to its parent (isolated_run.h): one encoding for
// every result, written as bytes in the child and read back in the parent.
//
// The child is a fork of the parent, so the two share one program image: a trivially copyable
// value travels as it lies in memory (a function pointer stays valid). Text, optional values,
// lists, fixed-size arrays, maps, pairs and tuples of encodable values are encodable, and so is a
// struct that names its members with a `Fields()` member returning `std::tie(...)` of them:
//
//   struct TOutcome {
//     TCaseFileCheck check;
//     std::optional<std::string> fileError;
//     auto Fields() { return std::tie(check, fileError); }
//   };
//
// A struct with a member that is not trivially copyable needs Fields(); one without needs none.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/errors.h"

namespace child_result {

template <typename T>
concept HasFields = requires(T& value) {
  value.Fields();
};

template <typename T>
concept Plain = std::is_trivially_copyable_v<T> && !HasFields<T>;

template <typename T>
struct IsTuple : std::false_type {};
template <typename... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};

}  // namespace child_result

class TResultWriter {
 public:
  template <typename T>
  void Put(const T& value) {
    using namespace child_result;
    if constexpr (HasFields<T>) {
      std::apply([this](const auto&... field) { (Put(field), ...); }, const_cast<T&>(value).Fields());
    } else if constexpr (Plain<T>) {
      bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    } else if constexpr (std::is_same_v<T, std::string>) {
      Put(value.size());
      bytes_ += value;
    } else if constexpr (IsTuple<T>::value) {
      std::apply([this](const auto&... part) { (Put(part), ...); }, value);
    } else {
      PutOther(value);
    }
  }

  std::string Bytes() && { return std::move(bytes_); }

 private:
  template <typename T>
  void PutOther(const std::optional<T>& value) {
    Put(value.has_value());
    if (value) Put(*value);
  }
  template <typename T>
  void PutOther(const std::vector<T>& values) {
    Put(values.size());
    for (const T& value : values) Put(value);
  }
  template <typename T, std::size_t N>
  void PutOther(const std::array<T, N>& values) {
    for (const T& value : values) Put(value);
  }
  template <typename K, typename V>
  void PutOther(const std::map<K, V>& values) {
    Put(values.size());
    for (const auto& [key, value] : values) {
      Put(key);
      Put(value);
    }
  }
  template <typename A, typename B>
  void PutOther(const std::pair<A, B>& value) {
    Put(value.first);
    Put(value.second);
  }

  std::string bytes_;
};

// Reads what a TResultWriter wrote, in the same order; throws TWorkbenchError when the bytes end
// early or are left over (what reached the parent is not what the child wrote).
class TResultReader {
 public:
  explicit TResultReader(std::string_view bytes) : bytes_(bytes) {}

  template <typename T>
  T Take() {
    T value{};
    Read(value);
    return value;
  }

  void ExpectEnd() const {
    if (!bytes_.empty()) Short();
  }

 private:
  [[noreturn]] static void Short() { throw TWorkbenchError("the child process's result is damaged"); }

  template <typename T>
  void Read(T& value) {
    using namespace child_result;
    if constexpr (HasFields<T>) {
      std::apply([this](auto&... field) { (Read(field), ...); }, value.Fields());
    } else if constexpr (Plain<T>) {
      if (bytes_.size() < sizeof value) Short();
      std::memcpy(static_cast<void*>(&value), bytes_.data(), sizeof value);
      bytes_.remove_prefix(sizeof value);
    } else if constexpr (std::is_same_v<T, std::string>) {
      const auto size = Take<std::size_t>();
      if (bytes_.size() < size) Short();
      value.assign(bytes_.substr(0, size));
      bytes_.remove_prefix(size);
    } else if constexpr (IsTuple<T>::value) {
      std::apply([this](auto&... part) { (Read(part), ...); }, value);
    } else {
      ReadOther(value);
    }
  }

  template <typename T>
  void ReadOther(std::optional<T>& value) {
    value.reset();
    if (Take<bool>()) value = Take<T>();
  }
  template <typename T>
  void ReadOther(std::vector<T>& values) {
    values.clear();
    for (auto count = Take<std::size_t>(); count > 0; --count) values.push_back(Take<T>());
  }
  template <typename T, std::size_t N>
  void ReadOther(std::array<T, N>& values) {
    for (T& value : values) Read(value);
  }
  template <typename K, typename V>
  void ReadOther(std::map<K, V>& values) {
    values.clear();
    for (auto count = Take<std::size_t>(); count > 0; --count) {
      K key = Take<K>();
      values.emplace(std::move(key), Take<V>());
    }
  }
  template <typename A, typename B>
  void ReadOther(std::pair<A, B>& value) {
    Read(value.first);
    Read(value.second);
  }

  std::string_view bytes_;
};

template <typename T>
std::string EncodeResult(const T& value) {
  TResultWriter writer;
  writer.Put(value);
  return std::move(writer).Bytes();
}

template <typename T>
T DecodeResult(std::string_view bytes) {
  TResultReader reader(bytes);
  T value = reader.Take<T>();
  reader.ExpectEnd();
  return value;
}
