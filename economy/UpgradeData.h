#pragma once
// One upgrade's data asset: display name, text formats, and its price and effect curves.
//
//   content/Resources/Upgrades/Spray.json:
//   {"asset": "PLGameplay::UpgradeData", "fields": {
//      "m_name": "Wider spray", "m_costFormat": "${0}", "m_benefitFormat": "{0:0.0}m",
//      "m_cost":  {"exponential": true, "quadratic": false, "initialValue": 100, "increaseValue": 1.5},
//      "m_value": {"exponential": false, "quadratic": false, "initialValue": 1, "increaseValue": 0.25}}}
//
// Curves at level L, in single precision, every float-to-integer conversion truncating toward
// zero (saturating at the 64-bit range):
//   price  exponential  integer(pow(increase, L) * initial)
//          quadratic    integer(increase * integer(L * L) + initial)
//          linear       initial + integer(increase) * L   (the fraction of the increase is dropped)
//   value  exponential  initial * pow(increase, L)
//          quadratic    initial + increase * integer(L * L)
//          linear       initial + increase * L
// `exponential` wins when both flags are set.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/content/Asset.h"
#include "platform/content/Reflection.h"

namespace PLGameplay {

struct UpgradeCost {
    bool exponential = false;
    bool quadratic = false;
    std::int64_t initialValue = 0;
    float increaseValue = 0.0f;

    static void Reflect(eng::StructBuilder<UpgradeCost>& s) {
        s.Field("exponential", &UpgradeCost::exponential)
            .Field("quadratic", &UpgradeCost::quadratic)
            .Field("initialValue", &UpgradeCost::initialValue)
            .Field("increaseValue", &UpgradeCost::increaseValue);
    }
};

struct UpgradeValue {
    bool exponential = false;
    bool quadratic = false;
    float initialValue = 0.0f;
    float increaseValue = 0.0f;

    static void Reflect(eng::StructBuilder<UpgradeValue>& s) {
        s.Field("exponential", &UpgradeValue::exponential)
            .Field("quadratic", &UpgradeValue::quadratic)
            .Field("initialValue", &UpgradeValue::initialValue)
            .Field("increaseValue", &UpgradeValue::increaseValue);
    }
};

class UpgradeData : public eng::Asset {
    ENG_OBJECT_TYPE(UpgradeData)
public:
    static void Reflect(eng::TypeBuilder<UpgradeData>& t);

    std::int64_t GetCost(int level) const;
    float GetValue(int level) const;
    // The price written with the numeric pattern `formatOption` ("#,##0"), put into
    // m_costFormat as argument 0. Throws FormatError for a malformed format.
    std::string GetCostFormatted(int level, std::string_view formatOption) const;
    // The value put into m_benefitFormat as argument 0 (the format may carry its own numeric
    // pattern, "{0:0.0}s"). Throws FormatError for a malformed format.
    std::string GetValueFormatted(int level) const;

    void SetUpgradeCostObject(const UpgradeCost& cost) { m_cost = cost; }
    void SetUpgradeValueObject(const UpgradeValue& value) { m_value = value; }
    void SetCostFormatString(const std::string& format) { m_costFormat = format; }
    void SetBenefitFormatString(const std::string& format) { m_benefitFormat = format; }
    // The display name. Not eng::Object::SetName (the asset's own name, which the resource
    // store sets to the file name through an Object): this one hides it on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
    void SetName(const std::string& name) { m_name = name; }
#pragma GCC diagnostic pop
    const std::string& GetName() const { return m_name; }

private:
    std::string m_costFormat = "${0}";
    std::string m_benefitFormat = "{0}s";
    std::string m_name = "override me";
    UpgradeCost m_cost;
    UpgradeValue m_value;
};

}  // namespace PLGameplay
