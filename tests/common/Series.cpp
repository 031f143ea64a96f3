/*
 * Both overloads turn the key into a slot through SeriesIndex, then return a reference into
 * SeriesData, which the record keeps owning.
 */
#include "common/Series.h"

#include <string>

const std::vector<double>& SeriesOf(const CQWBaseData& record, std::string_view key) {
    const auto slot = static_cast<std::size_t>(record.SeriesIndex.at(std::string(key)));
    return record.SeriesData.at(slot);
}

std::vector<double>& SeriesOf(CQWBaseData& record, std::string_view key) {
    const auto slot = static_cast<std::size_t>(record.SeriesIndex.at(std::string(key)));
    return record.SeriesData.at(slot);
}
