/*
 * Records the bound OpenGL and GLUT calls instead of running them. A GlRecorder saves gl_api and
 * the recorder before it, then installs a table whose entries hand each call to the innermost
 * recorder's Add; the destructor restores both, so recorders nest and must end in reverse order.
 * Add tracks display lists so glIsList and glGenLists answer consistently. Expand inlines called
 * lists, and Text reads back the drawn bytes.
 */
#include "platform/gl/gl_recorder.h"

#include <type_traits>
#include <utility>

namespace tgl {

namespace {

// The innermost installed recorder; while null, recorded calls go nowhere and return 0.
GlRecorder* current = nullptr;

// Stands for the font while a recorder is installed, so the font argument is not null.
char recorder_font = 0;

// Only arithmetic arguments are kept, in order; pointers are dropped.
template <class T> void PushArg(std::vector<double>& args, [[maybe_unused]] T value) {
    if constexpr (std::is_arithmetic_v<T>) args.push_back(static_cast<double>(value));
}

template <class R, class... A> R Record(const char* name, A... a) {
    GlCall call{name, {}};
    (PushArg(call.args, a), ...);
    // Pointer and void results come back as R(), never the recorded double.
    const double result = current != nullptr ? current->Add(std::move(call)) : 0.0;
    if constexpr (std::is_arithmetic_v<R>)
        return static_cast<R>(result);
    else
        return R();
}

// __VA_OPT__ adds the comma only when there are arguments, so a call without parameters becomes
// Record<void>("glEnd").
#define TESSARON_RECORD_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
#define TESSARON_GL_FN(ret, name, params, args)                                                    \
    ret Record_##name params {                                                                     \
        return Record<ret>(#name TESSARON_RECORD_ARGS args);                                       \
    }
#define TESSARON_GLUT_FN TESSARON_GL_FN
#include "platform/gl/gl_functions.inc"

// glCallLists keeps the names it calls (one byte each): they are what a label draws.
void RecordCallLists(GLsizei n, GLenum type, const GLvoid* names) {
    // The args are n, then type, then one entry per name byte; Expand and Text read the names from
    // index 2.
    GlCall call{"glCallLists", {double(n), double(type)}};
    if (type == GL_UNSIGNED_BYTE && names != nullptr)
        for (GLsizei i = 0; i < n; ++i)
            call.args.push_back(static_cast<const unsigned char*>(names)[i]);
    if (current != nullptr) current->Add(std::move(call));
}

GlApi RecordingApi() {
    GlApi api;
#define TESSARON_GL_FN(ret, name, params, args) api.name = &Record_##name;
#define TESSARON_GLUT_FN TESSARON_GL_FN
#include "platform/gl/gl_functions.inc"
    api.glCallLists = &RecordCallLists;
    api.glutBitmapTimesRoman24 = &recorder_font;
    return api;
}

GLuint ArgU(const GlCall& call, std::size_t i) {
    return i < call.args.size() ? static_cast<GLuint>(call.args[i]) : 0;
}

} // namespace

GlRecorder::GlRecorder() : saved_(gl_api), outer_(current) {
    current = this;
    gl_api = RecordingApi();
}

GlRecorder::~GlRecorder() {
    gl_api = saved_;
    current = outer_;
}

double GlRecorder::Add(GlCall call) {
    const std::string& name = call.name;
    double result = 0.0;
    // A new glNewList clears the list's earlier contents. Calls made until glEndList go into the
    // list and also into calls.
    if (name == "glNewList") {
        compiling_ = true;
        compiled_list_ = ArgU(call, 0);
        lists[compiled_list_].clear();
    } else if (name == "glEndList") {
        compiling_ = false;
    } else if (compiling_) {
        lists[compiled_list_].push_back(call);
    }
    if (name == "glDeleteLists") {
        const GLuint first = ArgU(call, 0);
        const GLuint range = ArgU(call, 1);
        // Keys from lower_bound are at least first, so the unsigned difference cannot wrap; first
        // 3, range 2 erases lists 3 and 4.
        for (auto it = lists.lower_bound(first); it != lists.end() && it->first - first < range;)
            it = lists.erase(it);
    } else if (name == "glIsList") {
        result = lists.count(ArgU(call, 0)) != 0 ? 1.0 : 0.0;
    } else if (name == "glGenLists") {
        // The first free block of `range` names from 1, reserved as empty lists.
        const GLuint range = ArgU(call, 0);
        if (range > 0) {
            GLuint first = 1;
            // With lists 1, 2 and 5 and range 2, first moves from 1 to 2 to 3; 5 is not below 3 +
            // 2, so lists 3 and 4 are reserved and 3 is returned.
            for (auto it = lists.lower_bound(first); it != lists.end() && it->first < first + range;
                 it = lists.lower_bound(first))
                first = it->first + 1;
            for (GLuint n = first; n < first + range; ++n)
                lists[n];
            result = first;
        }
    }
    calls.push_back(std::move(call));
    return result;
}

std::vector<GlCall> GlRecorder::Expand(const std::vector<GlCall>& sequence) const {
    std::vector<GlCall> out;
    GLuint base = 0;
    Expand(sequence, 0, base, out);
    return out;
}

void GlRecorder::Expand(const std::vector<GlCall>& sequence, int depth, GLuint& base,
                        std::vector<GlCall>& out) const {
    auto call_list = [&](GLuint list) {
        const auto it = lists.find(list);
        // The depth limit stops lists that call themselves from recursing without end.
        if (it != lists.end() && depth < 64) Expand(it->second, depth + 1, base, out);
    };
    for (const GlCall& call : sequence) {
        if (call.name == "glCallList") {
            call_list(ArgU(call, 0));
        } else if (call.name == "glCallLists") {
            for (std::size_t i = 2; i < call.args.size(); ++i)
                call_list(base + ArgU(call, i));
        } else {
            // base is shared by reference, so a glListBase inside a called list affects later
            // glCallLists.
            if (call.name == "glListBase") base = ArgU(call, 0);
            out.push_back(call);
        }
    }
}

std::string GlRecorder::Text(const std::vector<GlCall>& sequence) {
    std::string text;
    auto push = [&](double byte) {
        text.push_back(static_cast<char>(static_cast<unsigned char>(byte)));
    };
    for (const GlCall& call : sequence) {
        if (call.name == "glutBitmapCharacter" && !call.args.empty()) push(call.args[0]);
        if (call.name == "glCallLists")
            for (std::size_t i = 2; i < call.args.size(); ++i)
                push(call.args[i]);
    }
    return text;
}

} // namespace tgl
