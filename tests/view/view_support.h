// Helpers of the view tests: the vertices and colours of recorded display lists
// (projects are built with support/builders.h).
#pragma once

#include <string>
#include <vector>

#include "platform/gl/gl_recorder.h"
#include "platform/rtl.h"
#include "support/builders.h"

// A vertex of a list with the colour current when it was given.
struct RecordedVertex {
    double x, y;
    double r, g, b;
};

// The vertices of a call sequence (glVertex2d/2f/3d/3f), with their colours.
inline std::vector<RecordedVertex> Vertices(const std::vector<tgl::GlCall>& calls) {
    std::vector<RecordedVertex> out;
    double r = 1, g = 1, b = 1;
    for (const tgl::GlCall& c : calls) {
        if (c.name == "glColor3f" || c.name == "glColor3d") {
            r = c.args[0];
            g = c.args[1];
            b = c.args[2];
        } else if (c.name.rfind("glVertex", 0) == 0) {
            out.push_back({c.args[0], c.args[1], r, g, b});
        }
    }
    return out;
}

// The calls of one name, in order.
inline std::vector<tgl::GlCall> CallsNamed(const std::vector<tgl::GlCall>& calls,
                                           const std::string& name) {
    std::vector<tgl::GlCall> out;
    for (const tgl::GlCall& c : calls)
        if (c.name == name) out.push_back(c);
    return out;
}

// The primitive modes of the glBegin calls, in order.
inline std::vector<unsigned> Primitives(const std::vector<tgl::GlCall>& calls) {
    std::vector<unsigned> out;
    for (const tgl::GlCall& c : calls)
        if (c.name == "glBegin") out.push_back(unsigned(c.args[0]));
    return out;
}
