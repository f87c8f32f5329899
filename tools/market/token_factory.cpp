#include "token_factory.h"

#include "amount_text.h"

#include <array>
#include <cctype>
#include <string>

namespace market {

namespace {

// Latin and Chinese words mix, so symbol_of has to cope with both. A change to the list's length
// changes what a seed gives, because pick reduces its draw modulo that length.
const std::array<const char*, 20> FIRST_WORDS
    = { "Moon", "Baby", "Turbo", "Based", "Giga", "Doge", "Pepe", "Shiba", "Frog", "Rocket",
          "Lucky", "Golden", "Dragon", "Panda", "Cat", "Floki", "币安", "发财", "牛市", "龙" };
const std::array<const char*, 18> SECOND_WORDS = { "Inu", "Coin", "King", "AI", "Cat", "Pepe",
    "Wif", "Bonk", "Chad", "Moon", "Fi", "Meme", "Pump", "Bull", "Cash", "X", "狗", "宝" };
// launch picks from this list and the Chinese one separately, so a token's two texts need not be
// translations of each other.
const std::array<const char*, 6> NARRATIVES_EN = { "A community meme on BNB Chain.",
    "The cat that runs the chain.", "Fair launch, no team tokens.", "Built for degens, by degens.",
    "Lucky numbers only.", "The dragon wakes up." };
const std::array<const char*, 6> NARRATIVES_CN = { "BNB链上的社区迷因币。", "掌管链上的猫。",
    "公平发射，无团队代币。", "为冲土狗而生。", "只要好运数字。", "龙已醒来。" };

// between includes both ends, so the last index is size - 1. The list must not be empty:
// between(0, -1) would take a remainder by zero.
template <typename Words>
const char* pick(RandomSource& random, const Words& words)
{
    return words[std::size_t(random.between(0, std::int64_t(words.size()) - 1))];
}

std::string symbol_of(const std::string& first, const std::string& second)
{
    std::string symbol;
    for (const std::string& word : { first, second }) {
        // The casts matter: a byte of a Chinese character can be negative as a char, a value
        // isalpha must not be given.
        for (char c : word) {
            if (std::isalpha(static_cast<unsigned char>(c)))
                symbol += char(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    // Moon and Inu give MOONINU, cut to MOONIN; 龙 and Inu give INU. Two Chinese words leave no
    // letters and are joined uncut, as substr counts bytes and would shorten the 9 bytes of 币安狗 to
    // 币安.
    return symbol.empty() ? first + second : symbol.substr(0, 6);
}

// Each link has its own draw, so a token may have one and lack the others. Telegram is the rarest:
// 0.8 * 0.7 = 0.56 for exclusive tokens, 0.35 * 0.7 = 0.245 for the rest.
nlohmann::json socials_of(RandomSource& random, bool exclusive, const std::string& symbol)
{
    const double linked = exclusive ? 0.8 : 0.35;
    return {
        { "website", random.chance(linked) ? "https://" + symbol + ".meme" : "" },
        { "twitter", random.chance(linked) ? "https://x.com/" + symbol + "_bsc" : "" },
        { "telegram", random.chance(linked * 0.7) ? "https://t.me/" + symbol + "_bsc" : "" },
    };
}

int flag(RandomSource& random, double probability)
{
    return random.chance(probability) ? 1 : 0;
}

}  // namespace

// Gives 42 characters: 0x, 36 random hex digits and a four-digit ending, the length of a 20-byte
// address in hex.
std::string random_address(RandomSource& random)
{
    static constexpr char HEX[] = "0123456789abcdef";
    std::string address = "0x";
    for (int i = 0; i < 36; ++i)
        address += HEX[random.between(0, 15)];
    // Tokens launched on four.meme end in 4444.
    address += random.chance(0.8) ? "4444" : "a1b2";
    return address;
}

// The popular name again, as a copy writes it: in capitals, in small
// letters or run together.
std::string copied(RandomSource& random, const std::string& name)
{
    std::string copy;
    const int way = random.between(0, 2);
    for (const char c : name) {
        if (way == 2 && c == ' ')
            continue;
        copy += way == 0 ? char(std::toupper(static_cast<unsigned char>(c)))
                         : char(std::tolower(static_cast<unsigned char>(c)));
    }
    return copy;
}

TokenFactory::Name TokenFactory::name_for(RandomSource& random, std::int64_t now_ms)
{
    while (!popular_.empty() && popular_.front().launched_ms < now_ms - COPYCAT_WINDOW_MS)
        popular_.pop_front();
    if (!popular_.empty() && random.chance(COPYCAT_SHARE)) {
        const Name& original
            = popular_[static_cast<std::size_t>(random.between(0, int(popular_.size()) - 1))];
        return { copied(random, original.name), original.symbol, now_ms };
    }
    const std::string first = pick(random, FIRST_WORDS);
    const std::string second = pick(random, SECOND_WORDS);
    // Most names carry a number of their own: two words alone would repeat
    // far more often than names on the market do.
    const std::string number
        = random.chance(0.9) ? std::to_string(random.between(2, 9999)) : std::string();
    return { first + (random.chance(0.5) ? " " : "") + second + number,
        symbol_of(first, second) + number, now_ms };
}

// Most creators launch once; a few launch again and again.
std::string TokenFactory::creator_for(RandomSource& random)
{
    if (!random.chance(SERIAL_CREATOR_SHARE))
        return random_address(random);
    if (serial_creators_.size() < SERIAL_CREATORS) {
        serial_creators_.push_back(random_address(random));
        return serial_creators_.back();
    }
    return serial_creators_[static_cast<std::size_t>(random.between(0, int(SERIAL_CREATORS) - 1))];
}

LiveToken TokenFactory::launch(RandomSource& random, std::int64_t now_ms)
{
    LiveToken token;
    const bool exclusive = random.chance(EXCLUSIVE_SHARE);
    const Name name = name_for(random, now_ms);
    const std::string& symbol = name.symbol;
    if (exclusive)
        popular_.push_back(name);

    token.created_ms = now_ms;
    token.half_life_ms = random.exponential(exclusive ? 1'800'000.0 : 240'000.0) + 30'000.0;
    token.momentum = random.uniform(-0.3, 0.6);
    const double market_cap
        = exclusive ? random.uniform(20'000.0, 400'000.0) : random.uniform(4'000.0, 12'000.0);
    token.price = market_cap / TOKEN_SUPPLY;
    token.launch_price = token.price * random.uniform(0.6, 1.0);
    token.liquidity_ratio = random.uniform(0.25, 0.6);
    token.holders = exclusive ? random.between(150, 1500) : random.between(1, 80);
    token.buys = exclusive ? random.between(300, 3000) : random.between(0, 60);
    token.sells = exclusive ? random.between(100, token.buys) : random.between(0, 40);
    token.volume = double(token.buys + token.sells) * random.uniform(40.0, 400.0);
    token.progress = exclusive ? random.uniform(0.1, 0.7) : random.uniform(0.0, 0.1);
    token.progress_per_buy = random.uniform(0.0005, 0.004);
    token.top10_share = exclusive ? random.uniform(0.1, 0.35) : random.uniform(0.2, 0.8);
    token.sniper_share = exclusive ? random.uniform(0.0, 0.06) : random.uniform(0.0, 0.3);
    token.insider_share = exclusive ? random.uniform(0.0, 0.06) : random.uniform(0.0, 0.3);

    const bool taxed = random.chance(0.1);
    const bool sold_out = random.chance(DEV_SOLD_OUT_SHARE);
    token.record = {
        { "chainId", 56 },
        { "contractAddress", random_address(random) },
        { "symbol", symbol },
        { "name", name.name },
        { "decimals", 18 },
        { "icon", "/images/web3-data/public/token/logos/" + symbol + ".png" },
        { "protocol", random.chance(0.85) ? 2001 : 1001 },
        { "exclusive", exclusive ? 1 : 0 },
        { "holdersDevPercent", random.uniform(0.0, 0.05) },
        { "bnHoldingPercent", exclusive ? random.uniform(0.0, 0.2) : 0.0 },
        { "kolHoldingPercent", random.chance(0.15) ? random.uniform(0.005, 0.08) : 0.0 },
        { "proHoldingPercent", random.uniform(0.0, 0.1) },
        { "newWalletHoldingPercent", random.chance(0.4) ? random.uniform(0.01, 0.3) : 0.0 },
        { "bundlerHoldingPercent", random.chance(BUNDLED_SHARE) ? random.uniform(0.02, 0.4) : 0.0 },
        { "devAddress", creator_for(random) },
        { "devSellPercent",
            sold_out ? 1.0 : (random.chance(0.2) ? random.uniform(0.0, 0.9) : 0.0) },
        { "devMigrateCount", random.chance(0.2) ? random.between(1, 3) : 0 },
        { "devPosition", sold_out ? 2 : random.between(0, 1) },
        { "migrateStatus", 0 },
        { "migrateTime", 0 },
        { "createTime", now_ms },
        { "tagDevWashTrading", flag(random, 0.05) },
        { "tagInsiderWashTrading", flag(random, 0.05) },
        { "tagDevBurnedToken", flag(random, 0.1) },
        { "tagCmcBoost", flag(random, exclusive ? 0.2 : 0.02) },
        { "paidOnDexScreener", flag(random, exclusive ? 0.5 : 0.05) },
        { "launchTaxEnable", taxed ? 1 : 0 },
        { "taxRate", taxed ? random.uniform(0.01, 0.05) : 0.0 },
        { "socials", socials_of(random, exclusive, symbol) },
        { "narrativeText",
            { { "en", pick(random, NARRATIVES_EN) }, { "cn", pick(random, NARRATIVES_CN) } } },
    };
    token.record.update(market_fields(token));
    return token;
}

nlohmann::json TokenFactory::market_fields(const LiveToken& token)
{
    nlohmann::json record = nlohmann::json::object();
    const double market_cap = token.price * TOKEN_SUPPLY;
    record["price"] = amount_text(token.price);
    // In percent: a price 1.25 times the launch price gives 25.
    record["priceChange"] = amount_text((token.price / token.launch_price - 1.0) * 100.0, 4);
    record["marketCap"] = amount_text(market_cap);
    record["liquidity"] = amount_text(market_cap * token.liquidity_ratio);
    record["volume"] = amount_text(token.volume);
    record["holders"] = token.holders;
    record["progress"] = token.progress;
    record["count"] = token.buys + token.sells;
    record["countBuy"] = token.buys;
    record["countSell"] = token.sells;
    record["holdersTop10Percent"] = token.top10_share;
    record["holdersSniperPercent"] = token.sniper_share;
    record["holdersInsiderPercent"] = token.insider_share;
    return record;
}

}  // namespace market
