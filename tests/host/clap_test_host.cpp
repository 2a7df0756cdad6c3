/*
 * Plays the host's side of CLAP for the tests: it loads the plug-in library, creates one instance,
 * drives it block by block and records what the plug-in asks of the host. The calls go load,
 * create, activate, process, deactivate, and unload takes everything down in reverse. Events
 * travel in ClapEventList, which owns copies of them and shows them to the plug-in through CLAP's
 * callback structs. Those callbacks find their C++ object through a raw pointer, so a host or list
 * must stay where it is while the plug-in can still use it. The log and the list of requested
 * extensions are guarded by a mutex.
 */
#include "host/clap_test_host.hpp"

#include "host/keep_mapped.hpp"

#include <dlfcn.h>

#include <algorithm>

namespace quenmira::test {

void ClapEventList::add(const clap_event_header& event) {
    // Events differ in size, so each gets its own storage. Using 64-bit words keeps it aligned for
    // any event struct, and the size is rounded up: 20 bytes take (20 + 7) / 8 = 3 words.
    std::vector<std::uint64_t> copy((event.size + 7) / 8);
    // Copies past the header up to event.size, so the header must be the start of a whole event of
    // that size. Data an event merely points to, such as sysex bytes, is not copied.
    std::memcpy(copy.data(), &event, event.size);
    events_.push_back(std::move(copy));
}

const clap_input_events* ClapEventList::input() const {
    // The context is a plain void pointer, hence the cast; the two callbacks only read. They look
    // at the list when called, so events added later are seen too.
    input_.ctx = const_cast<ClapEventList*>(this);
    input_.size = [](const clap_input_events* list) {
        return static_cast<std::uint32_t>(static_cast<const ClapEventList*>(list->ctx)->size());
    };
    input_.get = [](const clap_input_events* list, std::uint32_t index) -> const clap_event_header* {
        const auto* self = static_cast<const ClapEventList*>(list->ctx);
        // An index past the end gives null instead of reading outside the list.
        return index < self->size() ? &self->at(index) : nullptr;
    };
    return &input_;
}

const clap_output_events* ClapEventList::output() {
    output_.ctx = this;
    output_.try_push = [](const clap_output_events* list, const clap_event_header* event) {
        // add trusts the size field, so an event that claims to be smaller than its own header is
        // refused before it is copied.
        if (event == nullptr || event->size < sizeof(clap_event_header))
            return false;
        static_cast<ClapEventList*>(list->ctx)->add(*event);
        return true;
    };
    return &output_;
}

clap_event_note clap_note(std::uint16_t type, std::uint32_t time, std::int16_t key, double velocity,
                          std::int32_t note_id, std::int16_t channel) {
    clap_event_note note{};
    // The size is that of the whole note event, not of the header: ClapEventList::add copies by
    // it, and a smaller value would lose the key and velocity.
    note.header = {sizeof note, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    note.note_id = note_id;
    note.port_index = 0;
    note.channel = channel;
    note.key = key;
    note.velocity = velocity;
    return note;
}

clap_event_param_value clap_param_value(std::uint32_t time, clap_id id, double value) {
    clap_event_param_value event{};
    event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = id;
    // In CLAP, -1 is the wildcard for note, port, channel and key, so the value applies to the
    // parameter as a whole and not to one voice.
    event.note_id = -1;
    event.port_index = event.channel = event.key = -1;
    event.value = value;
    return event;
}

clap_event_midi clap_midi(std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    clap_event_midi event{};
    event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    event.data[0] = status;
    event.data[1] = data1;
    event.data[2] = data2;
    return event;
}

clap_event_midi_sysex clap_sysex(std::uint32_t time, const std::vector<std::uint8_t>& bytes) {
    clap_event_midi_sysex event{};
    event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0};
    // Borrowed, not copied: the caller's vector must stay alive and unchanged until the plug-in
    // has processed the event, even after the event is added to a list.
    event.buffer = bytes.data();
    event.size = static_cast<std::uint32_t>(bytes.size());
    return event;
}

ClapTestHost::ClapTestHost() {
    host_.clap_version = {1, 1, 6}; // as old a 1.x as Debian 12's Qtractor
    // The callbacks are plain functions without an object of their own; this pointer is how they
    // get back to this one.
    host_.host_data = this;
    host_.name = "Quenmira CLAP test host";
    host_.vendor = "";
    host_.url = "";
    host_.version = "1.0";
    host_.get_extension = host_get_extension;
    host_.request_restart = host_request;
    host_.request_process = host_request;
    host_.request_callback = host_request_callback;
    log_.log = host_log;
    // Only rescans that include the values are counted; a request about other aspects alone leaves
    // the counter as it is.
    params_.rescan = [](const clap_host* host, std::uint32_t flags) {
        if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0)
            ++static_cast<ClapTestHost*>(host->host_data)->value_rescans_;
    };
    params_.clear = [](const clap_host*, clap_id, std::uint32_t) {};
    params_.request_flush = [](const clap_host* host) { ++static_cast<ClapTestHost*>(host->host_data)->flush_requests_; };
    state_.mark_dirty = [](const clap_host* host) { ++static_cast<ClapTestHost*>(host->host_data)->marked_dirty_; };
}

ClapTestHost::~ClapTestHost() { unload(); }

bool ClapTestHost::load(const std::string& path) {
    // RTLD_NOW resolves all functions at once, so an undefined symbol fails here with a message
    // and not in the middle of a test. RTLD_LOCAL keeps the plug-in's symbols from serving
    // libraries loaded later.
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | keep_mapped);
    if (library_ == nullptr) {
        error_ = dlerror();
        return false;
    }
    entry_ = static_cast<const clap_plugin_entry*>(dlsym(library_, "clap_entry"));
    if (entry_ == nullptr) {
        error_ = "no clap_entry";
        return false;
    }
    if (!clap_version_is_compatible(entry_->clap_version)) {
        error_ = "incompatible CLAP version";
        return false;
    }
    if (!entry_->init(path.c_str())) {
        // unload calls deinit whenever entry_ is set, so it is cleared here: a refused init must
        // not be followed by deinit.
        entry_ = nullptr;
        error_ = "clap_entry.init refused";
        return false;
    }
    factory_ = static_cast<const clap_plugin_factory*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (factory_ == nullptr) {
        error_ = "no plug-in factory";
        return false;
    }
    return true;
}

bool ClapTestHost::create(const char* plugin_id) {
    // The flag is up only during create_plugin. host_get_extension checks it to record a plug-in
    // that calls the host before its init.
    creating_ = true;
    plugin_ = factory_->create_plugin(factory_, &host_, plugin_id);
    creating_ = false;
    if (plugin_ == nullptr) {
        error_ = "create_plugin refused";
        return false;
    }
    if (!plugin_->init(plugin_)) {
        // An instance whose init fails still has to be destroyed by the host. Clearing the pointer
        // then keeps unload from destroying it a second time.
        plugin_->destroy(plugin_);
        plugin_ = nullptr;
        error_ = "plugin.init refused";
        return false;
    }
    return true;
}

bool ClapTestHost::activate(double sample_rate, std::uint32_t min_frames, std::uint32_t max_frames) {
    active_ = plugin_->activate(plugin_, sample_rate, min_frames, max_frames);
    if (active_)
        active_ = plugin_->start_processing(plugin_);
    // Each activation starts a new stream at frame 0. After a block of 4096 frames, the next one
    // reports steady time 4096.
    steady_time_ = 0;
    return active_;
}

void ClapTestHost::deactivate() {
    // Does nothing when inactive, so unload can call it without asking. Processing has to stop
    // before the plug-in may be deactivated.
    if (active_) {
        plugin_->stop_processing(plugin_);
        plugin_->deactivate(plugin_);
        active_ = false;
    }
}

ClapBlock ClapTestHost::process(std::uint32_t frames, const ClapEventList& events) {
    ClapBlock block;
    block.left.assign(frames, 1234.0f); // not silence: every frame must be written
    block.right.assign(frames, 1234.0f);
    float* channels[2] = {block.left.data(), block.right.data()};
    // One stereo port with 32-bit buffers only; the 64-bit pointer is null. The two channel
    // pointers lead straight into the vectors of block, which are not resized before the call
    // ends.
    clap_audio_buffer output{channels, nullptr, 2, 0, ~std::uint64_t{0}};
    // Zeroing leaves the audio inputs and the transport empty, which a plug-in sees as no input
    // and a free-running host.
    clap_process process{};
    process.steady_time = steady_time_;
    process.frames_count = frames;
    process.audio_outputs = &output;
    process.audio_outputs_count = 1;
    process.in_events = events.input();
    process.out_events = block.out.output();
    block.status = plugin_->process(plugin_, &process);
    steady_time_ += frames;
    return block;
}

// Accepts at most piece bytes per write, so the plug-in must keep writing the rest: with a piece
// of 7, 20 bytes go over as 7, 7 and 6. An empty result means that the extension is absent or the
// save failed.
std::vector<char> ClapTestHost::save_state(std::size_t piece) {
    struct Sink {
        std::vector<char> bytes;
        std::size_t piece;
    } sink{{}, piece};
    clap_ostream stream{&sink, [](const clap_ostream* s, const void* buffer, std::uint64_t size) -> std::int64_t {
                            auto* to = static_cast<Sink*>(s->ctx);
                            const std::size_t taken = std::min<std::uint64_t>(size, to->piece);
                            const char* bytes = static_cast<const char*>(buffer);
                            to->bytes.insert(to->bytes.end(), bytes, bytes + taken);
                            return static_cast<std::int64_t>(taken);
                        }};
    const auto* state = extension<clap_plugin_state>(CLAP_EXT_STATE);
    if (state == nullptr || !state->save(plugin_, &stream))
        return {};
    return sink.bytes;
}

bool ClapTestHost::load_state(const std::vector<char>& bytes, std::size_t piece) {
    struct Source {
        const std::vector<char>& bytes;
        std::size_t at;
        std::size_t piece;
    } source{bytes, 0, piece};
    clap_istream stream{&source, [](const clap_istream* s, void* buffer, std::uint64_t size) -> std::int64_t {
                            auto* from = static_cast<Source*>(s->ctx);
                            // The smallest of what is asked for, the piece size and what is left.
                            // Ten bytes in pieces of 4 arrive as 4, 4, 2 and then 0, which tells
                            // the plug-in that the data has ended.
                            const std::size_t given =
                                std::min<std::uint64_t>({size, from->piece, from->bytes.size() - from->at});
                            // An empty vector may have a null data pointer, which memcpy must not
                            // be given even for zero bytes.
                            if (given > 0)
                                std::memcpy(buffer, from->bytes.data() + from->at, given);
                            from->at += given;
                            return static_cast<std::int64_t>(given);
                        }};
    const auto* state = extension<clap_plugin_state>(CLAP_EXT_STATE);
    return state != nullptr && state->load(plugin_, &stream);
}

// The order matters: the instance goes before deinit, and both before dlclose, because their code
// lies in the library. Each pointer is cleared once used, so the destructor can run this again
// after an explicit call.
void ClapTestHost::unload() {
    if (plugin_ != nullptr) {
        deactivate();
        plugin_->destroy(plugin_);
        plugin_ = nullptr;
    }
    if (entry_ != nullptr) {
        entry_->deinit();
        entry_ = nullptr;
    }
    if (library_ != nullptr) {
        dlclose(library_);
        library_ = nullptr;
    }
}

std::vector<std::string> ClapTestHost::log_messages() const {
    // Returns a copy made under the lock, so the caller can read it while the plug-in goes on
    // logging, and a count taken earlier stays as it was.
    const std::lock_guard lock(mutex_);
    return log_messages_;
}

std::vector<std::string> ClapTestHost::asked_extensions() const {
    const std::lock_guard lock(mutex_);
    return asked_;
}

const void* ClapTestHost::host_get_extension(const clap_host* host, const char* id) {
    auto* self = static_cast<ClapTestHost*>(host->host_data);
    if (self->creating_)
        self->called_during_create_ = true;
    {
        // The lock covers only the append; the answers below are addresses of members that are set
        // up in the constructor. A null id is recorded as text and answered with null.
        const std::lock_guard lock(self->mutex_);
        self->asked_.emplace_back(id != nullptr ? id : "(null)");
    }
    if (id != nullptr && std::strcmp(id, CLAP_EXT_LOG) == 0)
        return &self->log_;
    if (id != nullptr && std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &self->params_;
    if (id != nullptr && std::strcmp(id, CLAP_EXT_STATE) == 0)
        return &self->state_;
    return nullptr;
}

void ClapTestHost::host_request_callback(const clap_host* host) {
    // Only counts the request. The callback runs when a test calls run_main_thread_callback, which
    // lets it check what happens before and after.
    ++static_cast<ClapTestHost*>(host->host_data)->callback_requests_;
}

void ClapTestHost::host_log(const clap_host* host, clap_log_severity, const char* message) {
    auto* self = static_cast<ClapTestHost*>(host->host_data);
    const std::lock_guard lock(self->mutex_);
    // The text is copied at once, since the plug-in may reuse its buffer after the call; a null
    // message is kept as an empty line so that it still counts.
    self->log_messages_.emplace_back(message != nullptr ? message : "");
}

std::string built_clap_path() { return QUENMIRA_CLAP_PATH; }

} // namespace quenmira::test
