#pragma once

#include <new>
#include <utility>

/// A process-wide object that is made where it is first needed and never destroyed, because the
/// static destructors of libraries still reach it while the process ends. Meant to be a
/// function's static: static NeverDestroyed<Registry> registry; return registry.get();
template <class T>
class NeverDestroyed {
  public:
    template <class... Args>
    explicit NeverDestroyed(Args&&... args) {
        ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }

  private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};
