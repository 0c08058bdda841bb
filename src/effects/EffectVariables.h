#pragma once

#include <map>
#include <string>
#include <string_view>

namespace stillwave {

// A chain's named numbers that descriptor values refer to as "%name" (the editor sets "width"
// and "height"). Names compare exactly; a missing name reads as 0.
class EffectVariables {
public:
    void Set(std::string_view name, double value) { values_[std::string(name)] = value; }
    void Clear() { values_.clear(); }
    bool Has(std::string_view name) const { return values_.find(name) != values_.end(); }
    double Get(std::string_view name) const
    {
        const auto it = values_.find(name);
        return it == values_.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double, std::less<>> values_;
};

}  // namespace stillwave
