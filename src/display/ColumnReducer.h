#pragma once
// Turns the pixels of a trace into a polyline of at most four vertices per pixel column, so
// that a trace of many points costs what the width of its surface costs. The graph feeds it
// screen pixels, the report page its hundredths of an inch.

#include "platform/Canvas.h"

#include <algorithm>
#include <vector>

namespace fv {

// Turns a run of points into a polyline with at most four vertices per pixel column: the
// run's entry, its two extremes and its exit. Within a column the segments of the run are
// vertical and connected, so they cover exactly the span between the extremes; the
// segments between columns are kept as they are.
class ColumnReducer {
public:
    explicit ColumnReducer(std::vector<Point>& out) : out_(out) {}

    void add(Point p) {
        ++count_;
        if (open_ && p.x == x_) {
            last_ = p.y;
            lo_ = std::min(lo_, p.y);
            hi_ = std::max(hi_, p.y);
            return;
        }
        flush();
        open_ = true;
        x_ = p.x;
        first_ = last_ = lo_ = hi_ = p.y;
    }

    // A run of points in column x: its first and last y and its extremes.
    void addRun(int x, int first, int lo, int hi, int last, int points) {
        count_ += points;
        if (open_ && x == x_) {
            last_ = last;
            lo_ = std::min(lo_, lo);
            hi_ = std::max(hi_, hi);
            return;
        }
        flush();
        open_ = true;
        x_ = x;
        first_ = first;
        lo_ = lo;
        hi_ = hi;
        last_ = last;
    }

    void flush() {
        if (!open_) return;
        put(first_);
        if (last_ >= first_) {
            put(lo_);
            put(hi_);
        } else {
            put(hi_);
            put(lo_);
        }
        put(last_);
        open_ = false;
    }

    int count() const { return count_; }

private:
    void put(int y) {
        const Point p{x_, y};
        if (out_.empty() || !(out_.back() == p)) out_.push_back(p);
    }

    std::vector<Point>& out_;
    bool open_ = false;
    int count_ = 0;
    int x_ = 0, first_ = 0, last_ = 0, lo_ = 0, hi_ = 0;
};

}  // namespace fv
