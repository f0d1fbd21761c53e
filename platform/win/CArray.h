#pragma once

#include <vector>

#include "CObject.h"
#include "WinModel.h"
#include "WinTypes.h"

/// MFC's growable array. An index outside the array is misuse.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
  public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }

    /// growBy is accepted for MFC's callers; the storage grows as it needs.
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
        (void)growBy;
        if (newSize < 0) win_model::misuse("CArray::SetSize: negative size");
        m_items.resize(static_cast<std::size_t>(newSize));
    }
    void RemoveAll() { m_items.clear(); }

    const TYPE& GetAt(INT_PTR index) const { return m_items[checked(index)]; }
    TYPE& ElementAt(INT_PTR index) { return m_items[checked(index)]; }
    const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
    TYPE& operator[](INT_PTR index) { return ElementAt(index); }
    void SetAt(INT_PTR index, ARG_TYPE item) { m_items[checked(index)] = item; }

    /// Grows the array to take index.
    void SetAtGrow(INT_PTR index, ARG_TYPE item) {
        if (index < 0) win_model::misuse("CArray::SetAtGrow: negative index");
        if (static_cast<std::size_t>(index) >= m_items.size())
            m_items.resize(static_cast<std::size_t>(index) + 1);
        m_items[static_cast<std::size_t>(index)] = item;
    }
    INT_PTR Add(ARG_TYPE item) {
        m_items.push_back(item);
        return GetUpperBound();
    }

  private:
    std::size_t checked(INT_PTR index) const {
        if (index < 0 || index >= GetSize()) win_model::misuse("CArray: index out of range");
        return static_cast<std::size_t>(index);
    }

    std::vector<TYPE> m_items;
};
