// The GARCH(1,1) fit with the passes over the returns it took, which the
// Python module does not expose; bench/garch_sweep.py reads them from here.
//
// Reads records from stdin, each a count n followed by n returns (whitespace
// separated, written with 17 significant digits so that they round-trip), and
// prints one line per record:
//   ok <passes> <omega> <alpha> <beta> <log-likelihood per return>
//   error <passes or -> <message>
// the passes being "-" where the fit failed before it could tell them.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "core/chart/garch11.hpp"

namespace {

bool read_record(std::vector<double>& returns) {
    std::string token;
    if (!(std::cin >> token)) return false;
    const std::size_t n = std::strtoull(token.c_str(), nullptr, 10);
    returns.resize(n);
    for (double& r : returns) {
        if (!(std::cin >> token)) return false;
        r = std::strtod(token.c_str(), nullptr);  // correctly rounded, unlike some stream extractors
    }
    return true;
}

std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

int main() {
    constexpr std::size_t untold = std::numeric_limits<std::size_t>::max();
    std::vector<double> returns;
    while (read_record(returns)) {
        std::size_t passes = untold;
        try {
            const auto fit = orvane::chart::detail::garch_fit(returns, &passes);
            std::printf("ok %zu %.17g %.17g %.17g %.17g\n", passes, fit.omega, fit.alpha, fit.beta,
                        fit.log_likelihood);
        } catch (const std::exception& e) {  // a refusal (CoreError) or a fatal assertion
            std::printf("error %s %s\n", passes == untold ? "-" : std::to_string(passes).c_str(),
                        one_line(e.what()).c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}
