// The docstrings of the five Heston parameter getters, shared by the Heston
// and Bates model bindings (the Bates model reads the same five the same way).
#pragma once

namespace orvane::py::heston_parameter_docs {

constexpr const char* THETA_DOC = R"(theta($self)
--

Return the long-run variance.

Returns:
    float: The current theta.)";

constexpr const char* KAPPA_DOC = R"(kappa($self)
--

Return the variance mean-reversion speed.

Returns:
    float: The current kappa.)";

constexpr const char* SIGMA_DOC = R"(sigma($self)
--

Return the volatility of variance.

Returns:
    float: The current sigma.)";

constexpr const char* RHO_DOC = R"(rho($self)
--

Return the spot/variance correlation.

Returns:
    float: The current rho.)";

constexpr const char* V0_DOC = R"(v0($self)
--

Return the initial variance.

Returns:
    float: The current v0.)";

}  // namespace orvane::py::heston_parameter_docs
