#include "economy/UpgradeData.h"

#include <cmath>

#include "core/format/Format.h"
#include "economy/Numeric.h"

ENG_DEFINE_TYPE(PLGameplay::UpgradeData, eng::Asset)

namespace PLGameplay {

namespace {
// A single-precision power, as the curves are defined: the exact power rounded to float.
float PowF(float base, float exponent) {
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

// integer(float(L) * float(L)) as a 64-bit integer.
std::int64_t Square(int level) {
    const float l = static_cast<float>(level);
    return detail::TruncateToInt64(l * l);
}
}  // namespace

void UpgradeData::Reflect(eng::TypeBuilder<UpgradeData>& t) {
    t.Field("m_costFormat", &UpgradeData::m_costFormat)
        .Field("m_benefitFormat", &UpgradeData::m_benefitFormat)
        .Field("m_name", &UpgradeData::m_name)
        .Field("m_cost", &UpgradeData::m_cost)
        .Field("m_value", &UpgradeData::m_value);
}

std::int64_t UpgradeData::GetCost(int level) const {
    const float l = static_cast<float>(level);
    if (m_cost.exponential) {
        const float price = PowF(m_cost.increaseValue, l) * static_cast<float>(m_cost.initialValue);
        return detail::TruncateToInt64(price);
    }
    if (m_cost.quadratic) {
        const float price =
            m_cost.increaseValue * static_cast<float>(Square(level)) + static_cast<float>(m_cost.initialValue);
        return detail::TruncateToInt64(price);
    }
    // The step times the level is a 32-bit product; it saturates rather than wrapping, so a
    // far level never turns the price negative.
    const std::int32_t step = detail::TruncateToInt32(m_cost.increaseValue);
    const std::int32_t product = detail::SaturateToInt32(static_cast<std::int64_t>(step) * level);
    return detail::WrappingAdd(m_cost.initialValue, static_cast<std::int64_t>(product));
}

float UpgradeData::GetValue(int level) const {
    const float l = static_cast<float>(level);
    if (m_value.exponential) return m_value.initialValue * PowF(m_value.increaseValue, l);
    if (m_value.quadratic) return m_value.initialValue + m_value.increaseValue * static_cast<float>(Square(level));
    return m_value.initialValue + m_value.increaseValue * l;
}

std::string UpgradeData::GetCostFormatted(int level, std::string_view formatOption) const {
    const std::string price = FormatNumber(GetCost(level), formatOption);
    return Format(m_costFormat, price);
}

std::string UpgradeData::GetValueFormatted(int level) const { return Format(m_benefitFormat, GetValue(level)); }

}  // namespace PLGameplay
