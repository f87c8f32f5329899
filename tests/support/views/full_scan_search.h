#pragma once

// The contract search as it once was, kept as the reference for the indexed
// lookup: the exact key, else one pass over the whole pool for the smallest
// address whose Unicode lower case equals the key.

#include <string>

#include <QString>

#include "tokens/token_store.h"

namespace monitor::test {

inline TokenRecord find_by_full_scan(const TokenStore::RecordPool& pool, const QString& key)
{
    if (const auto hit = pool.find(key.toStdString()); hit != pool.end())
        return hit->second;
    const std::string* best = nullptr;
    for (const auto& [address, record] : pool) {
        if (QString::fromStdString(address).toLower() == key && (!best || address < *best))
            best = &address;
    }
    return best ? TokenRecord(pool.at(*best)) : TokenRecord();
}

}  // namespace monitor::test
