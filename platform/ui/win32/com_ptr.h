#pragma once
// Holds one reference to a COM object and releases it once: when the holder is reset,
// given a new object or destroyed.

#include <unknwn.h>

#include <utility>

namespace ui::win32 {

template <class TInterface>
class TComPtr {
 public:
  TComPtr() = default;
  // Takes over a reference the caller already holds (a new object, an out parameter).
  static TComPtr Adopt(TInterface* Pointer) {
    TComPtr Holder;
    Holder.FPointer = Pointer;
    return Holder;
  }
  ~TComPtr() { Reset(); }
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;
  TComPtr(TComPtr&& Other) noexcept : FPointer(std::exchange(Other.FPointer, nullptr)) {}
  TComPtr& operator=(TComPtr&& Other) noexcept {
    if (this != &Other) {
      Reset();
      FPointer = std::exchange(Other.FPointer, nullptr);
    }
    return *this;
  }

  TInterface* Get() const { return FPointer; }
  TInterface* operator->() const { return FPointer; }
  explicit operator bool() const { return FPointer != nullptr; }

  // Where a call that hands out a reference stores it; what was held before is released.
  TInterface** Put() {
    Reset();
    return &FPointer;
  }

  void Reset() {
    if (FPointer != nullptr) std::exchange(FPointer, nullptr)->Release();
  }

  // The same object through another of its interfaces; empty when it has none.
  template <class TOther>
  TComPtr<TOther> As(REFIID Interface) const {
    TComPtr<TOther> Other;
    if (FPointer != nullptr) FPointer->QueryInterface(Interface, reinterpret_cast<void**>(Other.Put()));
    return Other;
  }

 private:
  TInterface* FPointer = nullptr;
};

}  // namespace ui::win32
