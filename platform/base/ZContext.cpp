// ZContext: named texts kept in the order they were first added.
#include "ZContext.h"

#include <algorithm>

IZContext::~IZContext() = default;

bool ZContext::addParameter(const ZString& name, const ZString& value) {
    auto found = std::find_if(m_parameters.begin(), m_parameters.end(),
                              [&](const auto& parameter) { return parameter.first == name; });
    if (found != m_parameters.end()) {
        found->second = value;
        return false;
    }
    m_parameters.emplace_back(name, value);
    return true;
}

ZString ZContext::getParameter(const ZString& name) const {
    for (const auto& parameter : m_parameters)
        if (parameter.first == name) return parameter.second;
    return ZString();
}

ZString ZContext::getParameter(unsigned index) const {
    return index < m_parameters.size() ? m_parameters[index].second : ZString();
}

ZString ZContext::getParameterName(unsigned index) const {
    return index < m_parameters.size() ? m_parameters[index].first : ZString();
}

unsigned ZContext::getParameterCount() const {
    return static_cast<unsigned>(m_parameters.size());
}
