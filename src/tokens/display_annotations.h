#pragma once

// The annotation keys that the store writes on arrival and update and that
// drawing the ranking consumes. Spelled once, here, for both sides.

namespace monitor {

inline constexpr char LAST_UPDATED[] = "last_updated";
inline constexpr char PRICE_CHANGE_STATE[] = "price_change_state";
inline constexpr char BUY_CHANGE[] = "buy_change";
inline constexpr char SCORE[] = "score";
inline constexpr char FLASH_UNTIL[] = "flash_until";

inline constexpr char PRICE_UNCHANGED[] = "unchanged";
inline constexpr char PRICE_UP[] = "up";
inline constexpr char PRICE_DOWN[] = "down";

}  // namespace monitor
