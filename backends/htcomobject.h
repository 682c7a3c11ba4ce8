// THtComObject: the reference counting and interface query of the COM objects
// the back-ends hand to the platform (DirectWrite loaders, font-file streams,
// the text renderer). The platform holds them by reference count; the last
// Release deletes the object.
#pragma once

#include "backends/htwindows.h"

#include <atomic>
#include <type_traits>
#include <utility>

#include "backends/htcomptr.h"

namespace ht {

// Interface is the most derived interface implemented; Bases are the
// interfaces it derives from (IUnknown is always answered).
template <class Interface, class... Bases>
class THtComObject : public Interface {
 public:
  THtComObject() = default;
  THtComObject(const THtComObject&) = delete;
  THtComObject& operator=(const THtComObject&) = delete;
  virtual ~THtComObject() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(Interface) || ((iid == __uuidof(Bases)) || ...)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{0};
};

// A new object held by a TComPtr (the count starts at one).
template <class T, class... Args>
TComPtr<T> HtMakeCom(Args&&... args) {
  T* p = new T(std::forward<Args>(args)...);
  p->AddRef();
  return TComPtr<T>::Attach(p);
}

// A new reference to an object someone else holds.
template <class T>
TComPtr<T> HtShareCom(T* p) {
  if (p) p->AddRef();
  return TComPtr<T>::Attach(p);
}

}  // namespace ht
