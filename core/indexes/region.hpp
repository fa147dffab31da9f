// Region: the label of an inflation index (name and code).
#pragma once

#include <string>
#include <utility>

namespace orvane {

struct Region {
    Region(std::string name, std::string code) : name(std::move(name)), code(std::move(code)) {}
    std::string name;
    std::string code;
};

}  // namespace orvane
