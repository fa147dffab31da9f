#include "core/math/optimization/method.hpp"
