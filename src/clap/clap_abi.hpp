/*
 * Declares the C structs, function-pointer tables and constants that a host and a plug-in exchange
 * by address, so field order, widths and padding are themselves the contract. One side fills a
 * table and hands over a pointer; the other calls through it and passes the owning object back,
 * which is how a plain C function finds its instance. Optional features are looked up by string id
 * through get_extension. Audio, events and transport meet in clap_process. The assertions at the
 * end pin sizes and some offsets, so a field that moves them stops the build.
 */
#pragma once
// Our own declarations of the CLAP 1.x binary interface (Linux x86_64), only as
// much of it as this plug-in and its test host use. Names are the interface's own.
#include <cstddef>
#include <cstdint>

extern "C" {

using clap_id = std::uint32_t;
// Stands for "no id" where an id field has nothing to refer to, so no real port or parameter may
// use it.
inline constexpr clap_id CLAP_INVALID_ID = 0xFFFFFFFFu;
// These sizes are part of the layout, as the arrays sit inside the info structs. In
// clap_param_info, 16 + 256 + 1024 puts min_value at 1296, the offset asserted below.
inline constexpr std::size_t CLAP_NAME_SIZE = 256;
inline constexpr std::size_t CLAP_PATH_SIZE = 1024;
using clap_beattime = std::int64_t;
using clap_sectime = std::int64_t;
using clap_process_status = std::int32_t;
using clap_log_severity = std::int32_t;
using clap_plugin_render_mode = std::int32_t;

struct clap_version {
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t revision;
};
inline constexpr clap_version CLAP_VERSION{1, 2, 10};
// Only the major number decides: 1.0.0 and 1.2.10 pass, 0.26.0 does not.
constexpr bool clap_version_is_compatible(clap_version v) { return v.major >= 1; }

// What the host finds in the loaded library. It calls init first, asks for factories only after
// that succeeded, and calls deinit last. The 12-byte version is padded to 16, and three pointers
// make 40.
struct clap_plugin_entry {
    clap_version clap_version;
    bool (*init)(const char* plugin_path);
    void (*deinit)();
    const void* (*get_factory)(const char* factory_id);
};

// The host's half of the connection, given to the plug-in at creation. Its callbacks take this
// same pointer, through which the host gets back to its own object in host_data.
struct clap_host {
    clap_version clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // Returns the table for an extension id, or null if the host does not offer it, so the result
    // has to be tested before use.
    const void* (*get_extension)(const clap_host* host, const char* extension_id);
    void (*request_restart)(const clap_host* host);
    void (*request_process)(const clap_host* host);
    // Asks for one later call of the plug-in's on_main_thread. It may be called from any thread,
    // which makes it the way out of the audio thread.
    void (*request_callback)(const clap_host* host);
};

struct clap_plugin_descriptor {
    clap_version clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    // An array of strings ended by a null pointer; there is no separate count.
    const char* const* features;
};

// Events.
inline constexpr std::uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;
enum : std::uint32_t { CLAP_EVENT_IS_LIVE = 1, CLAP_EVENT_DONT_RECORD = 2 };
// These numbers mean something only in the core event space, so a reader compares space_id before
// type. The 16-bit base matches the header's type field.
enum : std::uint16_t {
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

// Each event struct below has this as its first member, so a pointer to the header is also a
// pointer to the event. A list can then carry mixed events through one pointer type.
struct clap_event_header {
    // Bytes of the whole event, not of the header. A reader compares it with the struct it expects
    // before casting.
    std::uint32_t size;
    // Frame offset from the start of the block; a list is ordered by it.
    std::uint32_t time;
    std::uint16_t space_id;
    std::uint16_t type;
    std::uint32_t flags;
};

// Shared by note-on, note-off, choke and note-end; header.type tells them apart. In the four
// address fields −1 is a wildcard, which is why they are signed.
struct clap_event_note {
    clap_event_header header;
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double velocity;
};

struct clap_event_note_expression {
    clap_event_header header;
    std::int32_t expression_id;
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double value;
};

// The address fields end at byte 42 and the double needs 8-byte alignment, so value lands at 48
// and the struct takes 56 bytes.
struct clap_event_param_value {
    clap_event_header header;
    clap_id param_id;
    // The pointer the plug-in gave in clap_param_info, handed back to spare it a lookup. It may be
    // null, so param_id stays the reliable key.
    void* cookie;
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double value;
};

struct clap_event_param_mod {
    clap_event_header header;
    clap_id param_id;
    void* cookie;
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    // An offset on top of the parameter's value, in the same plain units. The stored value itself
    // stays as it is.
    double amount;
};

struct clap_event_param_gesture {
    clap_event_header header;
    clap_id param_id;
};

// Bits for clap_event_transport::flags. The first four say which fields hold valid data, so tempo,
// for one, is read only after its bit is tested.
enum : std::uint32_t {
    CLAP_TRANSPORT_HAS_TEMPO = 1,
    CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 2,
    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 4,
    CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 8,
    CLAP_TRANSPORT_IS_PLAYING = 16,
};

// Serves both as the block's starting transport in clap_process and as an event inside the block.
struct clap_event_transport {
    clap_event_header header;
    std::uint32_t flags;
    // Beat and second positions are fixed-point integers scaled by 2^31: one beat is 2147483648,
    // not 1.
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;
    // Change of tempo per sample, for ramps that run until the next transport event.
    double tempo_inc;
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;
    std::int32_t bar_number;
    std::uint16_t tsig_num;
    std::uint16_t tsig_denom;
};

struct clap_event_midi {
    clap_event_header header;
    std::uint16_t port_index;
    // Room for three bytes whatever the message needs; a shorter one leaves the rest unused, so
    // the length has to come from the status byte.
    std::uint8_t data[3];
};

// The event carries a pointer, not the message. The bytes stay the sender's and must be used or
// copied before the process call returns.
struct clap_event_midi_sysex {
    clap_event_header header;
    std::uint16_t port_index;
    const std::uint8_t* buffer;
    // Length of the message in buffer, unlike header.size, which measures this struct.
    std::uint32_t size;
};

// A list seen only through its two functions: ask size once, then get for 0 to size − 1. ctx
// belongs to whoever implements it.
struct clap_input_events {
    void* ctx;
    std::uint32_t (*size)(const clap_input_events* list);
    const clap_event_header* (*get)(const clap_input_events* list, std::uint32_t index);
};

struct clap_output_events {
    void* ctx;
    // Copies the event into the list, so it may live on the caller's stack. False means it was not
    // taken, for example because the list is full.
    bool (*try_push)(const clap_output_events* list, const clap_event_header* event);
};

// Processing.
enum : clap_process_status {
    // What process returns tells the host whether to keep calling. After sleep it may stop until
    // an event or a request wakes the plug-in.
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4,
};

struct clap_audio_buffer {
    // One pointer per channel, channel_count of them. A buffer is delivered in 32-bit or 64-bit
    // samples, so the pointer for the other width may be null.
    float** data32;
    double** data64;
    std::uint32_t channel_count;
    std::uint32_t latency;
    // One bit per channel, bit 0 for channel 0, set where all samples of the block are equal: 3
    // marks both sides of a stereo buffer. The samples must be filled in either way.
    std::uint64_t constant_mask;
};

struct clap_process {
    std::int64_t steady_time;
    std::uint32_t frames_count;
    // Null when the host has no transport to report.
    const clap_event_transport* transport;
    const clap_audio_buffer* audio_inputs;
    clap_audio_buffer* audio_outputs;
    std::uint32_t audio_inputs_count;
    std::uint32_t audio_outputs_count;
    const clap_input_events* in_events;
    const clap_output_events* out_events;
};

// The plug-in's half of the connection. The order is init, activate, start_processing, process as
// often as needed, then stop_processing, deactivate and destroy. Twelve pointers make the asserted
// 96 bytes.
struct clap_plugin {
    const clap_plugin_descriptor* desc;
    // The implementation's own pointer; ClapPlugin stores its this here.
    void* plugin_data;
    bool (*init)(const clap_plugin* plugin);
    void (*destroy)(const clap_plugin* plugin);
    bool (*activate)(const clap_plugin* plugin, double sample_rate, std::uint32_t min_frames_count,
                     std::uint32_t max_frames_count);
    void (*deactivate)(const clap_plugin* plugin);
    bool (*start_processing)(const clap_plugin* plugin);
    void (*stop_processing)(const clap_plugin* plugin);
    void (*reset)(const clap_plugin* plugin);
    clap_process_status (*process)(const clap_plugin* plugin, const clap_process* process);
    const void* (*get_extension)(const clap_plugin* plugin, const char* id);
    void (*on_main_thread)(const clap_plugin* plugin);
};

inline constexpr char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";
struct clap_plugin_factory {
    std::uint32_t (*get_plugin_count)(const clap_plugin_factory* factory);
    const clap_plugin_descriptor* (*get_plugin_descriptor)(const clap_plugin_factory* factory, std::uint32_t index);
    // Makes an instance that still needs its init call; null if the id is unknown or creation
    // fails.
    const clap_plugin* (*create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                        const char* plugin_id);
};

// Audio ports.
inline constexpr char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
inline constexpr char CLAP_PORT_STEREO[] = "stereo";
enum : std::uint32_t { CLAP_AUDIO_PORT_IS_MAIN = 1 };
struct clap_audio_port_info {
    clap_id id;
    char name[CLAP_NAME_SIZE];
    std::uint32_t flags;
    std::uint32_t channel_count;
    const char* port_type;
    // Id of the port on the other side that may share this port's buffer, or CLAP_INVALID_ID for
    // none.
    clap_id in_place_pair;
};
struct clap_plugin_audio_ports {
    std::uint32_t (*count)(const clap_plugin* plugin, bool is_input);
    bool (*get)(const clap_plugin* plugin, std::uint32_t index, bool is_input, clap_audio_port_info* info);
};

// Note ports.
inline constexpr char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";
// Bits, so supported_dialects can combine several, while preferred_dialect holds just one of them.
enum : std::uint32_t {
    CLAP_NOTE_DIALECT_CLAP = 1,
    CLAP_NOTE_DIALECT_MIDI = 2,
    CLAP_NOTE_DIALECT_MIDI_MPE = 4,
    CLAP_NOTE_DIALECT_MIDI2 = 8,
};
struct clap_note_port_info {
    clap_id id;
    std::uint32_t supported_dialects;
    std::uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
};
struct clap_plugin_note_ports {
    std::uint32_t (*count)(const clap_plugin* plugin, bool is_input);
    bool (*get)(const clap_plugin* plugin, std::uint32_t index, bool is_input, clap_note_port_info* info);
};

// Parameters.
inline constexpr char CLAP_EXT_PARAMS[] = "clap.params";
// The per-note, per-key, per-channel and per-port bits refine the plain automatable or modulatable
// bit and are set together with it.
enum : std::uint32_t {
    CLAP_PARAM_IS_STEPPED = 0x1,
    CLAP_PARAM_IS_PERIODIC = 0x2,
    CLAP_PARAM_IS_HIDDEN = 0x4,
    CLAP_PARAM_IS_READONLY = 0x8,
    CLAP_PARAM_IS_BYPASS = 0x10,
    CLAP_PARAM_IS_AUTOMATABLE = 0x20,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 0x40,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 0x80,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 0x100,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 0x200,
    CLAP_PARAM_IS_MODULATABLE = 0x400,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 0x800,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 0x1000,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 0x2000,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 0x4000,
    CLAP_PARAM_REQUIRES_PROCESS = 0x8000,
    CLAP_PARAM_IS_ENUM = 0x10000,
};
struct clap_param_info {
    clap_id id;
    std::uint32_t flags;
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    // The three values are plain values, the unit the value and modulation events also use. They
    // are doubles even for a stepped parameter.
    double min_value;
    double max_value;
    double default_value;
};
struct clap_plugin_params {
    std::uint32_t (*count)(const clap_plugin* plugin);
    // Takes a position in the list from 0 to count − 1, whereas the functions below take the
    // parameter's id.
    bool (*get_info)(const clap_plugin* plugin, std::uint32_t param_index, clap_param_info* info);
    bool (*get_value)(const clap_plugin* plugin, clap_id param_id, double* out_value);
    bool (*value_to_text)(const clap_plugin* plugin, clap_id param_id, double value, char* out_buffer,
                          std::uint32_t out_buffer_capacity);
    bool (*text_to_value)(const clap_plugin* plugin, clap_id param_id, const char* param_value_text,
                          double* out_value);
    // Carries parameter events both ways while no audio is processed. It never runs at the same
    // time as process.
    void (*flush)(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);
};
enum : std::uint32_t { CLAP_PARAM_RESCAN_VALUES = 1, CLAP_PARAM_RESCAN_TEXT = 2, CLAP_PARAM_RESCAN_INFO = 4 };
struct clap_host_params {
    void (*rescan)(const clap_host* host, std::uint32_t flags);
    void (*clear)(const clap_host* host, clap_id param_id, std::uint32_t flags);
    void (*request_flush)(const clap_host* host);
};

// State.
inline constexpr char CLAP_EXT_STATE[] = "clap.state";
struct clap_ostream {
    void* ctx;
    // Returns how many bytes were taken, which may be fewer than asked, so the caller loops; a
    // negative result is an error.
    std::int64_t (*write)(const clap_ostream* stream, const void* buffer, std::uint64_t size);
};
struct clap_istream {
    void* ctx;
    // May also deliver less than asked. 0 is the end of the stream and a negative result an error.
    std::int64_t (*read)(const clap_istream* stream, void* buffer, std::uint64_t size);
};
struct clap_plugin_state {
    bool (*save)(const clap_plugin* plugin, const clap_ostream* stream);
    bool (*load)(const clap_plugin* plugin, const clap_istream* stream);
};
struct clap_host_state {
    void (*mark_dirty)(const clap_host* host);
};

// GUI.
inline constexpr char CLAP_EXT_GUI[] = "clap.gui";
inline constexpr char CLAP_WINDOW_API_X11[] = "x11";
// The api string says which union member is set. Each member is 8 bytes wide, so the struct is 16
// for any api.
struct clap_window {
    const char* api;
    union {
        unsigned long x11;
        void* cocoa;
        void* uikit;
        void* win32;
        void* ptr;
    };
};
struct clap_gui_resize_hints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    std::uint32_t aspect_ratio_width;
    std::uint32_t aspect_ratio_height;
};
struct clap_plugin_gui {
    bool (*is_api_supported)(const clap_plugin* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api)(const clap_plugin* plugin, const char** api, bool* is_floating);
    // Comes before the size, parent and show calls; destroy ends what it began.
    bool (*create)(const clap_plugin* plugin, const char* api, bool is_floating);
    void (*destroy)(const clap_plugin* plugin);
    bool (*set_scale)(const clap_plugin* plugin, double scale);
    bool (*get_size)(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height);
    bool (*can_resize)(const clap_plugin* plugin);
    bool (*get_resize_hints)(const clap_plugin* plugin, clap_gui_resize_hints* hints);
    bool (*adjust_size)(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height);
    bool (*set_size)(const clap_plugin* plugin, std::uint32_t width, std::uint32_t height);
    bool (*set_parent)(const clap_plugin* plugin, const clap_window* window);
    bool (*set_transient)(const clap_plugin* plugin, const clap_window* window);
    void (*suggest_title)(const clap_plugin* plugin, const char* title);
    bool (*show)(const clap_plugin* plugin);
    bool (*hide)(const clap_plugin* plugin);
};

// Log (host side).
inline constexpr char CLAP_EXT_LOG[] = "clap.log";
enum : clap_log_severity {
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};
struct clap_host_log {
    void (*log)(const clap_host* host, clap_log_severity severity, const char* msg);
};

// Latency, tail, voice info, render.
inline constexpr char CLAP_EXT_LATENCY[] = "clap.latency";
struct clap_plugin_latency {
    std::uint32_t (*get)(const clap_plugin* plugin);
};
inline constexpr char CLAP_EXT_TAIL[] = "clap.tail";
struct clap_plugin_tail {
    // In frames; a result of INT32_MAX or more means an endless tail.
    std::uint32_t (*get)(const clap_plugin* plugin);
};
inline constexpr char CLAP_EXT_VOICE_INFO[] = "clap.voice-info";
enum : std::uint64_t { CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES = 1 };
// voice_count is how many voices are usable now, voice_capacity how many there could be, so the
// first never exceeds the second.
struct clap_voice_info {
    std::uint32_t voice_count;
    std::uint32_t voice_capacity;
    std::uint64_t flags;
};
struct clap_plugin_voice_info {
    bool (*get)(const clap_plugin* plugin, clap_voice_info* info);
};
inline constexpr char CLAP_EXT_RENDER[] = "clap.render";
enum : clap_plugin_render_mode { CLAP_RENDER_REALTIME = 0, CLAP_RENDER_OFFLINE = 1 };
struct clap_plugin_render {
    bool (*has_hard_realtime_requirement)(const clap_plugin* plugin);
    bool (*set)(const clap_plugin* plugin, clap_plugin_render_mode mode);
};

} // extern "C"

// Layout checks against the interface's published sizes (LP64).
static_assert(sizeof(clap_plugin_entry) == 40);
static_assert(sizeof(clap_host) == 88);
static_assert(sizeof(clap_plugin_descriptor) == 88);
static_assert(sizeof(clap_plugin) == 96);
static_assert(sizeof(clap_plugin_factory) == 24);
static_assert(sizeof(clap_process) == 64);
static_assert(sizeof(clap_audio_buffer) == 32);
static_assert(sizeof(clap_event_header) == 16);
static_assert(sizeof(clap_event_note) == 40);
static_assert(sizeof(clap_event_note_expression) == 40);
// The offset is checked as well because two fields can trade places without changing the size.
static_assert(sizeof(clap_event_param_value) == 56 && offsetof(clap_event_param_value, value) == 48);
static_assert(sizeof(clap_event_param_mod) == 56);
static_assert(sizeof(clap_event_param_gesture) == 20);
static_assert(sizeof(clap_event_transport) == 104 && offsetof(clap_event_transport, tempo) == 40);
static_assert(sizeof(clap_event_midi) == 24);
static_assert(sizeof(clap_event_midi_sysex) == 40 && offsetof(clap_event_midi_sysex, size) == 32);
static_assert(sizeof(clap_audio_port_info) == 288 && offsetof(clap_audio_port_info, port_type) == 272);
// 4 + 4 + 4 + 256, with no padding, as nothing in it needs more than 4-byte alignment.
static_assert(sizeof(clap_note_port_info) == 268);
static_assert(sizeof(clap_param_info) == 1320 && offsetof(clap_param_info, min_value) == 1296);
static_assert(sizeof(clap_plugin_params) == 48);
static_assert(sizeof(clap_voice_info) == 16);
static_assert(sizeof(clap_window) == 16);
static_assert(sizeof(clap_gui_resize_hints) == 12);
static_assert(sizeof(clap_plugin_gui) == 120);
static_assert(sizeof(clap_host_params) == 24);
