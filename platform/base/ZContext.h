#pragma once

#include <utility>
#include <vector>

#include "IZContext.h"
#include "NkExport.h"
#include "ZObject.h"

/// Named texts in the order they were first added.
class NK_EXPORT ZContext : public ZObject, public IZContext {
  public:
    ZContext() = default;
    ZContext(const ZContext&) = default;
    ZContext& operator=(const ZContext&) = default;
    ~ZContext() override = default;

    bool addParameter(const ZString& name, const ZString& value) override;
    ZString getParameter(const ZString& name) const override;
    ZString getParameter(unsigned index) const override;
    ZString getParameterName(unsigned index) const override;
    virtual unsigned getParameterCount() const;

    void set(const ZString& name, const ZString& value) { addParameter(name, value); }

  private:
    std::vector<std::pair<ZString, ZString>> m_parameters;
};
