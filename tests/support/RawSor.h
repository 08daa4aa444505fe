/*
 * Parses a trace file straight from its bytes. readRawSor checks the "Map" header, then walks the
 * map entries to give each block its name, version, size and offset, where offsets add up from the
 * map's own size. It then opens a RawCursor at each block it knows, skips the block's name string
 * and pulls fields from fixed positions. RawCursor reads little-endian integers, zero-terminated
 * strings and fixed-width text, and yields zeros once past the end. RawSor.block finds a block by
 * name, and bytesOf cuts that block out of the file.
 */
#pragma once
// A small reader of trace files of the test's own, independent of the program's reader: it
// takes the fields straight from the bytes so that tests can compare what the program shows
// and writes with what the file holds. It assumes a well-formed file.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fv::test {

struct RawBlock {
    std::string name;
    int version = 0;
    uint32_t size = 0;
    // Counted from the start of the file: the map's size plus the sizes of every block listed
    // before this one.
    size_t offset = 0;  // of the block in the file
};

struct RawEvent {
    int number = 0;
    uint32_t time = 0;
    int16_t attenuation = 0, loss = 0;
    int32_t reflectance = 0;
    std::string code;
    int32_t markerTimes[5] = {};
    std::string comment;
};

struct RawSor {
    bool isIssue2 = false;
    int mapVersion = 0;
    std::vector<RawBlock> blocks;
    std::vector<std::string> gen;  // cable, fibre, origin, end, cable code, operator, comment
    int32_t userOffset = 0;
    std::vector<std::string> sup;  // the seven supplier strings
    int32_t acqOffset = 0, groupIndex = 0, acqRange = 0, dataSpacing = 0;
    uint16_t averagingTime = 0;
    std::vector<RawEvent> events;
    uint32_t pointCount = 0;
    uint16_t scale = 0;
    std::vector<uint16_t> values;

    // Returns the first block with that name, or nullptr when there is none; the pointer goes
    // stale if blocks grows.
    const RawBlock* block(const std::string& name) const {
        for (const RawBlock& b : blocks)
            if (b.name == name) return &b;
        return nullptr;
    }
    // Copies the whole block, its name string included; offset + size must lie within the file.
    std::vector<uint8_t> bytesOf(const std::vector<uint8_t>& file, const RawBlock& b) const {
        return {file.begin() + long(b.offset), file.begin() + long(b.offset + b.size)};
    }
};

class RawCursor {
public:
    RawCursor(const std::vector<uint8_t>& f, size_t at) : f_(f), at_(at) {}
    // Assembles n bytes (at most 4) little-endian, so bytes 0x70 0x11 give 0x1170; each byte past
    // the end counts as zero and does not move the cursor.
    uint32_t u(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v |= uint32_t(at_ < f_.size() ? f_[at_++] : 0) << (8 * i);
        return v;
    }
    // Keeps the low 16 bits as signed, so bytes FF FF give -1.
    int16_t i16() { return int16_t(u(2)); }
    int32_t i32() { return int32_t(u(4)); }
    // Stops at the zero byte and steps over it; at the end of the file it still steps once, so
    // later reads give zeros.
    std::string str() {
        std::string s;
        while (at_ < f_.size() && f_[at_] != 0) s += char(f_[at_++]);
        ++at_;
        return s;
    }
    // A fixed-width field with no terminator; it comes back shorter if the file ends first.
    std::string chars(int n) {
        std::string s;
        for (int i = 0; i < n && at_ < f_.size(); ++i) s += char(f_[at_++]);
        return s;
    }
    // May move past the end; every read after that gives zero or an empty string.
    void skip(size_t n) { at_ += n; }

private:
    // Only a reference: the vector must outlive the cursor.
    const std::vector<uint8_t>& f_;
    size_t at_;
};

inline RawSor readRawSor(const std::vector<uint8_t>& f) {
    RawSor r;
    // A file that is too short, or that lacks the four bytes "Map" plus its zero, gives an empty
    // result with mapVersion 0.
    if (f.size() < 12 || std::memcmp(f.data(), "Map", 4) != 0) return r;
    RawCursor c(f, 4);
    r.mapVersion = c.u(2);
    // The map's byte count; the first listed block starts right after it.
    const uint32_t mapSize = c.u(4);
    // This count includes the map itself, so the loop below starts at 1.
    const int count = c.u(2);
    r.isIssue2 = r.mapVersion >= 200 && r.mapVersion <= 299;
    // Any other map version returns with only mapVersion set and no blocks.
    if (!r.isIssue2) return r;
    size_t offset = mapSize;
    // For example, count 3, mapSize 40 and listed sizes 20 and 30 place the two blocks at offsets
    // 40 and 60.
    for (int i = 1; i < count; ++i) {
        RawBlock b;
        b.name = c.str();
        b.version = c.u(2);
        b.size = c.u(4);
        b.offset = offset;
        offset += b.size;
        r.blocks.push_back(b);
    }
    if (const RawBlock* b = r.block("GenParams")) {
        RawCursor g(f, b->offset);
        // Every block opens with its own name string, which is skipped here.
        g.str();
        g.skip(2);
        r.gen.push_back(g.str());
        r.gen.push_back(g.str());
        g.skip(4);  // fibre type, wavelength
        for (int k = 0; k < 3; ++k) r.gen.push_back(g.str());
        g.skip(2);
        r.userOffset = g.i32();
        g.skip(4);
        r.gen.push_back(g.str());
        r.gen.push_back(g.str());
    }
    if (const RawBlock* b = r.block("SupParams")) {
        RawCursor s(f, b->offset);
        s.str();
        for (int k = 0; k < 7; ++k) r.sup.push_back(s.str());
    }
    if (const RawBlock* b = r.block("FxdParams")) {
        RawCursor x(f, b->offset);
        x.str();
        x.skip(4 + 2 + 2);  // date, units, wavelength
        r.acqOffset = x.i32();
        x.skip(4);
        // The pulse count sets the length of each of the arrays that follow.
        const int pulses = x.u(2);
        // Skips the 2-byte value kept for each pulse.
        x.skip(size_t(2 * pulses));
        // Only the first pulse's spacing is kept.
        r.dataSpacing = x.i32();
        // Skips the other spacings and then one 4-byte value per pulse; with one pulse this is 0 +
        // 4 bytes.
        x.skip(size_t(4 * (pulses - 1) + 4 * pulses));
        r.groupIndex = x.i32();
        x.skip(2 + 4);  // backscatter, averages
        r.averagingTime = uint16_t(x.u(2));
        r.acqRange = x.i32();
    }
    if (const RawBlock* b = r.block("KeyEvents")) {
        RawCursor k(f, b->offset);
        k.str();
        // The listed count drives the loop, so a count above the real number of events reads on
        // into the following bytes or zeros.
        const int n = k.u(2);
        for (int i = 0; i < n; ++i) {
            RawEvent e;
            e.number = k.u(2);
            e.time = k.u(4);
            e.attenuation = k.i16();
            e.loss = k.i16();
            e.reflectance = k.i32();
            // Six code characters, then a two-byte field that is skipped.
            e.code = k.chars(6);
            k.skip(2);
            for (int32_t& m : e.markerTimes) m = k.i32();
            e.comment = k.str();
            r.events.push_back(e);
        }
    }
    if (const RawBlock* b = r.block("DataPts")) {
        RawCursor d(f, b->offset);
        d.str();
        // The first count is kept as pointCount, but the loop below runs on the second count.
        r.pointCount = d.u(4);
        d.skip(2);
        const uint32_t n = d.u(4);
        r.scale = uint16_t(d.u(2));
        // Raw stored values; they are not turned into dB here, and scale is kept beside them.
        for (uint32_t i = 0; i < n; ++i) r.values.push_back(uint16_t(d.u(2)));
    }
    return r;
}

}  // namespace fv::test
