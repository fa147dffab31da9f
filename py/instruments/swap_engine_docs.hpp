// Text the docstrings of the swaps' set_engine and price share.
#pragma once

// What a discounting engine attached to a swap on another Settings does.
#define ORV_SWAP_ENGINE_SETTINGS_DOC \
    "Nothing compares settings with the swap's Settings object, and the engine\n" \
    "never reads its evaluation date (only its flag for flows paid on the\n" \
    "settlement date): the flows still to come are those after the curve's\n" \
    "reference date, and the floating coupons fix on their index's Settings.\n" \
    "On a curve that follows no Settings, an engine on another Settings object\n" \
    "therefore prices as one on the swap's own; a curve that follows settings\n" \
    "(one over helpers pricing on it) moves the price with that evaluation\n" \
    "date, with no error raised.\n"

// The settings argument and the refusal of the swaps' set_engine and price.
#define ORV_SWAP_ENGINE_SETTINGS_ARG_DOC \
    "    settings (Settings): The settings the engine resolves its dates with.\n" \
    "\n" \
    "Raises:\n" \
    "    OrvaneError: \"engine and discount curve must share settings\" when curve\n" \
    "        follows another Settings object than settings (a curve over helpers\n" \
    "        priced on it, or one whose reference date moves with its evaluation\n" \
    "        date)."
