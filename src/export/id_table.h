// Tables from identifiers (or elements) to values, for the lookups that the passes make
// once or more per element of a model.
//
// The entries stand in one array in the order they were entered, and a second, small
// array of slots (open addressing, linear probing) holds each entry's position and hash,
// so that a lookup reads one or two neighbouring slots and then its entry. A node-based
// std::unordered_map follows a chain of nodes allocated one by one; in a large model those
// nodes end up spread over the whole heap among the document's objects, and each lookup
// then waits on memory several times.
//
// It offers the part of std::unordered_map's interface that the passes use: find, count,
// emplace (which keeps the value already entered under a key), operator[], size, empty,
// reserve and iteration over the entries (first: the key, second: the value). An IdTable
// is keyed by identifiers; an IdSet or an ElementSet is a table of identifiers or of
// elements whose values mean nothing, filled with insert.
#ifndef VELKOR_EXPORT_ID_TABLE_H
#define VELKOR_EXPORT_ID_TABLE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

template <typename Key, typename Value>
struct FlatEntry {
    Key first;
    Value second;
};

// The 32 bits of a key's hash that the tables use: an identifier's as the standard library
// hashes it, an element's address mixed so that the zero bits of its alignment do not
// crowd the slots.
inline uint32_t flatHash(const std::string& key) {
    const std::size_t hash = std::hash<std::string>()(key);
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}
template <typename Element>
inline uint32_t flatHash(const Element* key) {
    return static_cast<uint32_t>((reinterpret_cast<std::uintptr_t>(key) * UINT64_C(0x9E3779B97F4A7C15)) >> 32);
}

template <typename Key, typename Value>
class FlatTable {
public:
    using Entry = FlatEntry<Key, Value>;
    using iterator = typename std::vector<Entry>::iterator;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Room for n entries without growing.
    void reserve(std::size_t n) {
        entries_.reserve(n);
        std::size_t capacity = 16;
        while (capacity < 2 * n) capacity *= 2;
        if (capacity > slots_.size()) rehash(capacity);
    }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    iterator find(const Key& key) {
        const std::size_t position = lookup(key, flatHash(key)).position;
        return position == absent ? end() : begin() + position;
    }
    const_iterator find(const Key& key) const {
        const std::size_t position = lookup(key, flatHash(key)).position;
        return position == absent ? end() : begin() + position;
    }
    std::size_t count(const Key& key) const { return find(key) != end() ? 1 : 0; }

    // The entry of the key and whether it is new; an entry already there keeps its value.
    std::pair<iterator, bool> emplace(const Key& key, Value value) {
        const uint32_t hash = flatHash(key);
        Found found = lookup(key, hash);
        if (found.position != absent) return {begin() + found.position, false};
        if (2 * (entries_.size() + 1) > slots_.size()) {
            rehash(slots_.empty() ? 16 : 2 * slots_.size());
            found = lookup(key, hash);
        }
        slots_[found.slot] = {static_cast<uint32_t>(entries_.size() + 1), hash};
        entries_.push_back({key, std::move(value)});
        return {end() - 1, true};
    }

    Value& operator[](const Key& key) { return emplace(key, Value()).first->second; }
    std::pair<iterator, bool> insert(const Key& key) { return emplace(key, Value()); }

private:
    struct Slot {
        uint32_t entry = 0;  // the entry's position + 1; 0: empty
        uint32_t hash = 0;
    };
    static const std::size_t absent = static_cast<std::size_t>(-1);

    // Where a key's entry is (absent: nowhere), and the slot that holds or would hold it.
    struct Found {
        std::size_t position;
        std::size_t slot;
    };

    Found lookup(const Key& key, uint32_t hash) const {
        if (slots_.empty()) return {absent, 0};
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t n = hash & mask;; n = (n + 1) & mask) {
            const Slot& slot = slots_[n];
            if (slot.entry == 0) return {absent, n};
            if (slot.hash == hash && entries_[slot.entry - 1].first == key) return {slot.entry - 1, n};
        }
    }

    void rehash(std::size_t capacity) {
        std::vector<Slot> old(capacity);
        old.swap(slots_);
        const std::size_t mask = capacity - 1;
        for (const Slot& slot : old) {
            if (slot.entry == 0) continue;
            std::size_t n = slot.hash & mask;
            while (slots_[n].entry != 0) n = (n + 1) & mask;
            slots_[n] = slot;
        }
    }

    std::vector<Entry> entries_;  // in the order entered
    std::vector<Slot> slots_;     // a power of two of them, at most half in use
};

template <typename Value>
using IdTable = FlatTable<std::string, Value>;
using IdSet = IdTable<bool>;
template <typename Element>
using ElementSet = FlatTable<const Element*, bool>;

#endif
