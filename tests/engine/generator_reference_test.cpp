// Every generator against the scalar reference of one voice, sample by sample, and
// against each other, over a table of scenarios that exercise every part of the
// per-voice algorithm.
#include "engine/audio_gen.hpp"
#include "engine/voice_renderer.hpp"
#include "generators_under_test.hpp"
#include "paired_avx_generator.hpp"
#include "parameters/parameter_catalogue.hpp"
#include "reference_voice.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace quenmira {
namespace {

constexpr double tolerance = 1e-9;
constexpr double dt = 1.0 / 44100.0;
constexpr std::uint64_t seed = 0x5eed0f5eed;

std::size_t op(std::size_t k, OperatorRow row) { return operator_parameter_index(k, row).value(); }
std::size_t lfo(std::size_t j, LfoRow row) { return lfo_parameter_index(j, row); }
// Sync value of position i in the target list of LFO j.
double lfo_target_sync(std::size_t j, std::size_t position) {
    return static_cast<double>(position) / static_cast<double>(lfo_target_count(j) - 1);
}
double ratio_sync(std::size_t position) { return static_cast<double>(position) / 27.0; }

struct Event {
    int chunk;
    enum { NoteOn, NoteOff, Set, Bend, Controller, Pressure, KeyPressure } kind;
    std::size_t index; // parameter index for Set, controller number for Controller
    double value;      // velocity byte for NoteOn, sync value for Set, wheel position (−1 to 1) for Bend,
                       // data byte for Controller, Pressure and KeyPressure
};

struct Scenario {
    std::string name;
    std::vector<std::pair<std::size_t, double>> settings; // applied before the first chunk
    std::vector<Event> events;
    int chunks = 300;
    double tempo = 120.0;
    int key = 69;
    bool audible = true;
    double key_factor = 0.0; // a tuning's pitch for the key (frequency / 440 Hz); 0: equal temperament
};

Event note_on(int chunk, int velocity = 127) { return {chunk, Event::NoteOn, 0, static_cast<double>(velocity)}; }
Event note_off(int chunk) { return {chunk, Event::NoteOff, 0, 0.0}; }
Event set(int chunk, std::size_t index, double value) { return {chunk, Event::Set, index, value}; }
Event bend(int chunk, double position) { return {chunk, Event::Bend, 0, position}; }
Event controller(int chunk, std::size_t number, int byte) { return {chunk, Event::Controller, number, double(byte)}; }
Event pressure(int chunk, int byte) { return {chunk, Event::Pressure, 0, double(byte)}; }
Event key_pressure(int chunk, int byte) { return {chunk, Event::KeyPressure, 0, double(byte)}; }

// The random value a scenario's note-on at `chunk` gives its note: any spread of
// values will do, as the generator of the values is tested on its own.
double note_random(int chunk) { return std::fmod(0.1 + chunk * 0.6180339887498949, 1.0); }

// An LFO on operator 1's volume, fast enough to run several cycles in a scenario.
std::vector<std::pair<std::size_t, double>> lfo_on_volume(double shape_sync, double amount_sync) {
    return {{lfo(0, LfoRow::Target), lfo_target_sync(0, 2)}, // "Op. 1 vol"
            {lfo(0, LfoRow::Shape), shape_sync},
            {lfo(0, LfoRow::Amount), amount_sync},
            {lfo(0, LfoRow::BpmSync), 1.0},
            {lfo(0, LfoRow::FrequencyRatio), 1.0}}; // 16 Hz
}

std::vector<std::pair<std::size_t, double>> operator_two_modulating(double additive) {
    return {{op(1, OperatorRow::Volume), 0.5},
            {op(1, OperatorRow::Additive), additive},
            {op(1, OperatorRow::FrequencyRatio), ratio_sync(19)}, // 2.0
            {op(0, OperatorRow::ModulationIndex), 0.45}};
}

template <typename... Lists>
std::vector<std::pair<std::size_t, double>> join(Lists... lists) {
    std::vector<std::pair<std::size_t, double>> all;
    (all.insert(all.end(), lists.begin(), lists.end()), ...);
    return all;
}

using Settings = std::vector<std::pair<std::size_t, double>>;

// Attack, decay and release of every operator all different (no two of the twelve
// times alike, two of them under 10 ms where the curve blends in a straight line),
// attack and decay levels different, one decay rising.
Settings distinct_envelopes() {
    struct Times {
        double attack, attack_volume, decay, decay_volume, release; // seconds and levels
    };
    const Times times[] = {{0.020, 0.9, 0.150, 0.4, 0.300},
                           {0.050, 0.7, 0.080, 0.25, 0.120},
                           {0.006, 1.0, 0.250, 0.6, 0.040},
                           {0.100, 0.5, 0.010, 0.8, 0.200}};
    Settings settings;
    for (std::size_t k = 0; k < operator_count; ++k) {
        settings.insert(settings.end(), {{op(k, OperatorRow::AttackDuration), times[k].attack / 4.0},
                                         {op(k, OperatorRow::AttackVolume), times[k].attack_volume},
                                         {op(k, OperatorRow::DecayDuration), times[k].decay / 4.0},
                                         {op(k, OperatorRow::DecayVolume), times[k].decay_volume},
                                         {op(k, OperatorRow::ReleaseDuration), times[k].release / 4.0}});
    }
    return settings;
}

// Operators 2 to 4 straight to the output (additive 100 %) at ratios 2, 3 and 0.5,
// so every operator's envelope is heard on its own partial.
Settings four_partials() {
    return {{op(1, OperatorRow::Volume), 0.3},
            {op(1, OperatorRow::Additive), 1.0},
            {op(1, OperatorRow::FrequencyRatio), ratio_sync(19)},
            {op(2, OperatorRow::Volume), 0.2},
            {op(2, OperatorRow::Additive), 1.0},
            {op(2, OperatorRow::FrequencyRatio), ratio_sync(21)},
            {op(3, OperatorRow::Volume), 0.25},
            {op(3, OperatorRow::Additive), 1.0},
            {op(3, OperatorRow::FrequencyRatio), ratio_sync(5)}};
}

// One modulator (additive 0) onto the operator its "mod out" names, with operators
// 1 to 3 as carriers at ratios 1, 2 and 3 (2 and 3 straight to the output), so the
// chosen carrier, and no other, changes.
Scenario routed(std::size_t modulator, double mod_out, const std::string& name) {
    Settings settings{{op(1, OperatorRow::Volume), 0.35},
                      {op(1, OperatorRow::Additive), 1.0},
                      {op(1, OperatorRow::FrequencyRatio), ratio_sync(19)},
                      {op(2, OperatorRow::Additive), 1.0},
                      {op(2, OperatorRow::FrequencyRatio), ratio_sync(21)},
                      {op(modulator, OperatorRow::Volume), 0.45},
                      {op(modulator, OperatorRow::Additive), 0.0},
                      {op(modulator, OperatorRow::ModulationTarget), mod_out}};
    settings.push_back({op(modulator, OperatorRow::FrequencyRatio), ratio_sync(modulator == 2 ? 5 : 3)});
    if (modulator == 3)
        settings.push_back({op(2, OperatorRow::Volume), 0.3});
    return {name, settings, {note_on(0), note_off(150)}, 500};
}

std::vector<Scenario> settings_off_their_defaults() {
    std::vector<Scenario> list;
    list.push_back({"distinct_envelopes_held_and_released",
                    join(four_partials(), distinct_envelopes()),
                    {note_on(0, 100), note_off(1000)},
                    1900});
    list.push_back({"distinct_envelopes_released_mid_stage",
                    join(four_partials(), distinct_envelopes()),
                    {note_on(0), note_off(60), note_on(700, 64), note_off(760)},
                    1600});
    // Ratio, free and fine all away from 1 on the carrier and on its modulator, two
    // of them between table entries, and master frequency between its entries too.
    list.push_back({"frequency_factors_on_carrier_and_modulator",
                    {{1, 0.6},
                     {op(0, OperatorRow::FrequencyRatio), ratio_sync(16)}, // 1.5
                     {op(0, OperatorRow::FrequencyFree), 0.52},            // between 1.0 and 1.5
                     {op(0, OperatorRow::FrequencyFine), 0.6875},          // 1.02
                     {op(0, OperatorRow::ModulationIndex), 0.4},
                     {op(1, OperatorRow::Volume), 0.4},
                     {op(1, OperatorRow::FrequencyRatio), ratio_sync(22)}, // 3.5
                     {op(1, OperatorRow::FrequencyFree), 5.0 / 13.0},      // 0.75
                     {op(1, OperatorRow::FrequencyFine), 0.61}},           // between 1.005 and 1.01
                    {note_on(0)},
                    400,
                    120.0,
                    60});
    // LFOs with their own settings off default (free, sync off, shapes, a negative
    // amount), aimed at the frequency factors and at the parameters of other LFOs.
    list.push_back({"lfos_on_frequency_factors_and_lfo_parameters",
                    join(operator_two_modulating(0.0),
                         Settings{{lfo(0, LfoRow::Target), lfo_target_sync(0, 7)}, // Op. 1 freq free
                                  {lfo(0, LfoRow::Amount), 0.7},
                                  {lfo(0, LfoRow::BpmSync), 1.0},
                                  {lfo(0, LfoRow::FrequencyFree), 0.8},
                                  {lfo(0, LfoRow::FrequencyRatio), 0.75},
                                  {lfo(1, LfoRow::Target), lfo_target_sync(1, 33)}, // LFO 1 freq ratio
                                  {lfo(1, LfoRow::Amount), 0.65},
                                  {lfo(1, LfoRow::FrequencyRatio), 0.875},
                                  {lfo(1, LfoRow::Shape), 0.75},
                                  {lfo(2, LfoRow::Target), lfo_target_sync(2, 16)}, // Op. 2 freq fine
                                  {lfo(2, LfoRow::Amount), 0.3},
                                  {lfo(2, LfoRow::FrequencyFree), 0.3},
                                  {lfo(2, LfoRow::FrequencyRatio), 1.0},
                                  {lfo(3, LfoRow::Target), lfo_target_sync(3, 35)}, // LFO 1 shape
                                  {lfo(3, LfoRow::Amount), 0.8},
                                  {lfo(3, LfoRow::FrequencyRatio), 0.75},
                                  {lfo(3, LfoRow::Shape), 0.5}}),
                    {note_on(0, 77)},
                    800,
                    100.0,
                    57});
    list.push_back(routed(2, 0.0, "op_3_mod_out_operator_1"));
    list.push_back(routed(2, 1.0, "op_3_mod_out_operator_2"));
    list.push_back(routed(3, 0.0, "op_4_mod_out_operator_1"));
    list.push_back(routed(3, 0.5, "op_4_mod_out_operator_2"));
    list.push_back(routed(3, 1.0, "op_4_mod_out_operator_3"));
    // Everything at once: pan, additive, feedback and modulation index off their
    // defaults and different on every operator, both mod outs off theirs, the
    // distinct envelopes, a quieter master.
    Settings everything = distinct_envelopes();
    const double pans[] = {0.3, 0.8, 0.1, 0.65}, additives[] = {1.0, 0.4, 0.7, 0.2};
    const double feedbacks[] = {0.25, 0.6, 0.15, 0.8}, indices[] = {0.5, 0.4, 0.2, 0.3};
    const double volumes[] = {0.5, 0.45, 0.35, 0.3};
    const std::size_t ratio_positions[] = {11, 19, 21, 5};
    for (std::size_t k = 0; k < operator_count; ++k) {
        everything.insert(everything.end(), {{op(k, OperatorRow::Volume), volumes[k]},
                                             {op(k, OperatorRow::Panning), pans[k]},
                                             {op(k, OperatorRow::Feedback), feedbacks[k]},
                                             {op(k, OperatorRow::ModulationIndex), indices[k]},
                                             {op(k, OperatorRow::FrequencyRatio), ratio_sync(ratio_positions[k])}});
        if (k > 0)
            everything.push_back({op(k, OperatorRow::Additive), additives[k]});
    }
    everything.insert(
        everything.end(),
        {{0, 0.35}, {op(2, OperatorRow::ModulationTarget), 0.0}, {op(3, OperatorRow::ModulationTarget), 0.5}});
    list.push_back({"every_setting_off_its_default", everything, {note_on(0, 110), note_off(800)}, 1800});
    return list;
}

// The operators of the benchmark's heavy patch: all four heard, each with feedback
// and modulating the one below.
Settings all_operators_with_feedback() {
    Settings settings;
    for (std::size_t k = 0; k < operator_count; ++k) {
        settings.insert(settings.end(), {{op(k, OperatorRow::Volume), 0.5},
                                         {op(k, OperatorRow::Feedback), 0.4},
                                         {op(k, OperatorRow::ModulationIndex), 0.4},
                                         {op(k, OperatorRow::FrequencyRatio), ratio_sync(11 + k)}});
        if (k > 0) {
            settings.push_back({op(k, OperatorRow::Additive), 0.3});
        }
    }
    return settings;
}
// Its LFOs' targets: op 1 vol, op 2 pan, op 3 mod index, master freq.
constexpr std::size_t heavy_patch_lfo_targets[] = {2, 10, 20, 1};

std::size_t master(MasterRow row) { return master_parameter_index(row); }

// Sync values of the touch and keyboard settings.
constexpr double linear_curve = 0.0, steep_curve = 0.5, gentle_curve = 1.0;
double key_sync(int key) { return key / 127.0; }
double db_per_octave_sync(double db) { return (db + 24.0) / 48.0; }
constexpr double range_x10 = 1.0;

// Every touch and keyboard setting off its default, alone and together: notes at
// several velocities, keys on both sides of the break keys, long stages, bends.
std::vector<Scenario> touch_and_keyboard() {
    std::vector<Scenario> list;
    const std::pair<const char*, double> curves[] = {
        {"linear", linear_curve}, {"steep", steep_curve}, {"gentle", gentle_curve}};
    for (const auto& [name, curve] : curves) {
        // Velocity on the modulator sets the brightness, on the carrier part of the level.
        list.push_back({std::string("velocity_sensitivity_") + name,
                        join(operator_two_modulating(0.2),
                             Settings{{op(1, OperatorRow::VelocitySensitivity), 1.0},
                                      {op(1, OperatorRow::VelocityCurve), curve},
                                      {op(0, OperatorRow::VelocitySensitivity), 0.6},
                                      {op(0, OperatorRow::VelocityCurve), curve}}),
                        {note_on(0, 30), note_off(100), note_on(150, 100), note_off(250), note_on(300, 1)},
                        400});
    }
    // A quiet modulator at full sensitivity: velocity 1 takes it below the audible
    // threshold (0.1 / 127), so it is skipped as any quiet operator is; 127 brings it back.
    list.push_back({"velocity_takes_a_modulator_below_the_threshold",
                    join(operator_two_modulating(0.0), Settings{{op(1, OperatorRow::Volume), 0.05},
                                                                {op(1, OperatorRow::VelocitySensitivity), 1.0},
                                                                {op(0, OperatorRow::ModulationIndex), 0.7}}),
                    {note_on(0, 1), note_on(60, 127)},
                    120});
    // Level scaling on both sides: break keys below, at and above the key played, a
    // boost past the +12 dB limit, a cut of 24 dB per octave.
    const Settings level_scaling{{op(0, OperatorRow::BreakKey), key_sync(60)},
                                 {op(0, OperatorRow::LevelScalingLow), db_per_octave_sync(-12.0)},
                                 {op(0, OperatorRow::LevelScalingHigh), db_per_octave_sync(6.0)},
                                 {op(1, OperatorRow::BreakKey), key_sync(72)},
                                 {op(1, OperatorRow::LevelScalingLow), db_per_octave_sync(24.0)},
                                 {op(1, OperatorRow::LevelScalingHigh), db_per_octave_sync(-24.0)},
                                 {op(2, OperatorRow::BreakKey), key_sync(48)},
                                 {op(2, OperatorRow::LevelScalingLow), db_per_octave_sync(-3.0)},
                                 {op(2, OperatorRow::LevelScalingHigh), db_per_octave_sync(-9.5)},
                                 {op(3, OperatorRow::BreakKey), key_sync(84)},
                                 {op(3, OperatorRow::LevelScalingLow), db_per_octave_sync(4.0)},
                                 {op(3, OperatorRow::LevelScalingHigh), db_per_octave_sync(-6.0)}};
    for (int key : {36, 60, 84, 100}) {
        list.push_back({"level_scaling_key_" + std::to_string(key),
                        join(four_partials(), level_scaling),
                        {note_on(0), note_off(100)},
                        200,
                        120.0,
                        key});
    }
    // Rate scaling on every operator, different shares and break keys, keys on
    // both sides: attack, decay and release all shorter or longer.
    Settings rate_scaling = join(four_partials(), distinct_envelopes());
    const double rates[] = {1.0, 0.5, 0.25, 0.8};
    const int rate_breaks[] = {60, 48, 72, 96};
    for (std::size_t k = 0; k < operator_count; ++k) {
        rate_scaling.insert(rate_scaling.end(), {{op(k, OperatorRow::RateScaling), rates[k]},
                                                 {op(k, OperatorRow::BreakKey), key_sync(rate_breaks[k])}});
    }
    for (int key : {30, 96}) {
        list.push_back({"rate_scaling_key_" + std::to_string(key),
                        rate_scaling,
                        {note_on(0, 100), note_off(600)},
                        key == 30 ? 2600 : 900,
                        120.0,
                        key});
    }
    // Each stage's range on its own operator, so x10 on one stage leaves the others.
    Settings ranges = join(four_partials(), distinct_envelopes());
    ranges.insert(ranges.end(), {{op(0, OperatorRow::AttackRange), range_x10},
                                 {op(1, OperatorRow::DecayRange), range_x10},
                                 {op(2, OperatorRow::ReleaseRange), range_x10},
                                 {op(3, OperatorRow::AttackRange), range_x10},
                                 {op(3, OperatorRow::DecayRange), range_x10},
                                 {op(3, OperatorRow::ReleaseRange), range_x10}});
    list.push_back({"stage_ranges", ranges, {note_on(0, 120), note_off(3000)}, 8800});
    list.push_back({"velocity_to_volume",
                    operator_two_modulating(0.3),
                    {note_on(0, 20), set(40, master(MasterRow::VelocityToVolume), 0.3), note_on(80, 90),
                     set(120, master(MasterRow::VelocityToVolume), 0.0)},
                    160});
    // Bends with the default range, a wider one and none.
    list.push_back({"bend_range",
                    operator_two_modulating(0.0),
                    {note_on(0), bend(10, 1.0), bend(30, -0.5), set(50, master(MasterRow::BendRange), 0.5),
                     bend(70, -1.0), bend(90, 0.25), set(110, master(MasterRow::BendRange), 0.0), bend(130, 1.0)},
                    150});
    // A key in a just tuning (E a 5/4 above C, A4 at 440 Hz), bent on top.
    Scenario tuned{"just_tuned_key_bent", operator_two_modulating(0.0), {note_on(0), bend(40, 0.5)}, 120};
    tuned.key = 64;
    tuned.key_factor = 1.25 * 0.6; // C at 440 Hz × 3/5
    list.push_back(tuned);
    // All of them at once, with LFOs on the volumes they scale.
    Settings together = join(four_partials(), distinct_envelopes(), level_scaling, lfo_on_volume(0.5, 0.3));
    for (std::size_t k = 0; k < operator_count; ++k) {
        together.insert(together.end(), {{op(k, OperatorRow::VelocitySensitivity), 0.2 + 0.25 * k},
                                         {op(k, OperatorRow::VelocityCurve), 0.5 * (k % 3)},
                                         {op(k, OperatorRow::RateScaling), rates[k]}});
    }
    together.insert(together.end(), {{op(2, OperatorRow::ReleaseRange), range_x10},
                                     {op(1, OperatorRow::AttackRange), range_x10},
                                     {master(MasterRow::VelocityToVolume), 0.6},
                                     {master(MasterRow::BendRange), 7.0 / 24.0}});
    list.push_back({"touch_and_keyboard_together",
                    together,
                    {note_on(0, 45), bend(20, 0.6), note_off(700), note_on(900, 127), note_off(1200)},
                    2000,
                    120.0,
                    79});
    return list;
}

struct SlotSetting {
    ModulationSource source;
    std::size_t target; // position in the target list
    double amount;
};

Settings six_slots(const SlotSetting (&slots)[modulation_slot_count]) {
    Settings settings;
    for (std::size_t i = 0; i < modulation_slot_count; ++i) {
        settings.insert(settings.end(),
                        {{slot_parameter_index(i, SlotRow::Source), ModulationSourceValue(slots[i].source).to_sync()},
                         {slot_parameter_index(i, SlotRow::Target),
                          ModulationTargetValue::at_position(slots[i].target).to_sync()},
                         {slot_parameter_index(i, SlotRow::Amount), ModulationAmountValue(slots[i].amount).to_sync()}});
    }
    return settings;
}

// All six slots on, every source kind in one of the two: the controllers with and
// without their LSB, a new MSB after an LSB, a reset of all controllers, the
// pressures, the bend, the key on both sides of 60, retriggers that draw a new
// random value and clear the key pressure; slots on an LFO's amount, on a target an
// LFO also moves, two on one target, and sums taken past the ends of a range.
std::vector<Scenario> modulation_slots() {
    using S = ModulationSource;
    std::vector<Scenario> list;
    const Settings vibrato{{lfo(0, LfoRow::Target), lfo_target_sync(0, 1)}, // master frequency
                           {lfo(0, LfoRow::Amount), 0.3},
                           {lfo(0, LfoRow::BpmSync), 1.0},
                           {lfo(0, LfoRow::FrequencyRatio), 0.9}};
    list.push_back({"six_slots_controllers_velocity_and_key",
                    join(operator_two_modulating(0.2), vibrato,
                         six_slots({{S::Velocity, 9, 0.3},
                                    {S::Key, 3, -0.4},
                                    {S::ModWheel, 36, 0.5},
                                    {S::Breath, 4, 0.3},
                                    {S::Foot, 13, 0.6},
                                    {S::Expression, 0, -0.5}})),
                    {note_on(0, 90), controller(10, 1, 64), controller(20, 33, 100), controller(30, 2, 100),
                     controller(35, 34, 127), controller(40, 4, 50), controller(50, 11, 30), controller(55, 43, 7),
                     controller(70, 1, 20), note_off(150), note_on(200, 40), controller(250, 121, 0),
                     controller(260, 36, 90)},
                    320,
                    120.0,
                    79});
    const Settings lfo_four{{lfo(3, LfoRow::Target), lfo_target_sync(3, 2)}, // op 1 vol
                            {lfo(3, LfoRow::Amount), 0.4},
                            {lfo(3, LfoRow::FrequencyRatio), 1.0}};
    list.push_back({"six_slots_pressures_bend_random_brightness",
                    join(operator_two_modulating(0.0), lfo_four,
                         six_slots({{S::Brightness, 4, 0.4},
                                    {S::ChannelPressure, 9, 0.4},
                                    {S::KeyPressure, 5, 0.5},
                                    {S::PitchBend, 16, 0.2},
                                    {S::Random, 2, -0.4},
                                    {S::Key, 48, 0.8}})),
                    {note_on(0, 100), controller(10, 74, 90), pressure(20, 60), key_pressure(30, 100), bend(40, 0.5),
                     pressure(60, 127), key_pressure(80, 20), bend(90, -1.0), note_on(120, 70), key_pressure(160, 127),
                     note_off(200), note_on(240, 127)},
                    320,
                    120.0,
                    45});
    // Amounts of 1 and -1 with two slots on one target take the sum past both ends.
    list.push_back({"slots_summed_past_the_ends_of_a_range",
                    join(operator_two_modulating(0.3),
                         six_slots({{S::Velocity, 9, 1.0},
                                    {S::Expression, 9, 1.0},
                                    {S::ModWheel, 2, -1.0},
                                    {S::Random, 12, 1.0},
                                    {S::PitchBend, 1, 1.0},
                                    {S::Foot, 11, -1.0}})),
                    {note_on(0, 127), controller(20, 1, 127), bend(30, 1.0), controller(40, 4, 127),
                     controller(60, 1, 30), bend(70, -0.25)},
                    100});
    return list;
}

// Seconds as the sync value of an LFO delay (0–10 s).
double delay_sync(double seconds) { return seconds / 10.0; }
constexpr double bipolar = 1.0;

// Bipolar LFOs and LFOs that set in after a delay: every shape bipolar, delays
// shorter and longer than the scenario, a fade-in over several cycles, retriggers
// while running and while waiting, a Once cycle after its delay, an LFO on a delayed
// LFO's amount (so that one waits through chunks in which it does not run), and the
// heavy patch with all four LFOs bipolar and delayed.
std::vector<Scenario> bipolar_and_delayed_lfos() {
    std::vector<Scenario> list;
    const char* shapes[] = {"triangle", "saw", "reverse_saw", "square", "reverse_square"};
    for (int s = 0; s < 5; ++s) {
        const double delay = s % 2 == 0 ? 0.0 : 0.004 * s; // 4 ms and 12 ms
        list.push_back({std::string("bipolar_") + shapes[s] + (delay > 0.0 ? "_delayed" : ""),
                        join(lfo_on_volume(0.25 * s, 0.3),
                             Settings{{lfo(0, LfoRow::Polarity), bipolar}, {lfo(0, LfoRow::Delay), delay_sync(delay)}}),
                        {note_on(0)},
                        400});
    }
    list.push_back({"bipolar_vibrato_with_a_delay_past_the_end",
                    {{lfo(0, LfoRow::Target), lfo_target_sync(0, 1)},
                     {lfo(0, LfoRow::Amount), 0.6},
                     {lfo(0, LfoRow::Polarity), bipolar},
                     {lfo(0, LfoRow::Delay), delay_sync(1.0)}},
                    {note_on(0)},
                    300});
    // Fade-in of 5 ms over a 256 Hz LFO: the depth grows across cycle wraps.
    list.push_back({"delayed_fade_in_over_several_cycles",
                    join(lfo_on_volume(0.0, 0.7),
                         Settings{{lfo(0, LfoRow::FrequencyFree), 1.0}, {lfo(0, LfoRow::Delay), delay_sync(0.05)}}),
                    {note_on(0)},
                    300});
    // Retriggered while running (the old output fades out over the delay) and again
    // while waiting (it fades from where the first fade had come to).
    list.push_back({"retriggers_while_running_and_during_a_delay",
                    {{lfo(0, LfoRow::Target), lfo_target_sync(0, 1)},
                     {lfo(0, LfoRow::Amount), 0.65},
                     {lfo(0, LfoRow::FrequencyRatio), 1.0},
                     {lfo(0, LfoRow::Shape), 0.75},
                     {lfo(0, LfoRow::Polarity), bipolar},
                     {lfo(0, LfoRow::Delay), delay_sync(0.02)}},
                    {note_on(0), note_on(120, 90), note_on(150, 60)},
                    500});
    list.push_back({"retrigger_with_a_delay_shorter_than_a_chunk",
                    join(lfo_on_volume(0.5, 0.2), Settings{{lfo(0, LfoRow::Delay), delay_sync(0.0002)}}),
                    {note_on(0), note_on(40), note_on(100)},
                    300});
    list.push_back({"once_after_a_delay",
                    join(lfo_on_volume(0.25, 0.75), Settings{{lfo(0, LfoRow::Mode), 1.0},
                                                             {lfo(0, LfoRow::Polarity), bipolar},
                                                             {lfo(0, LfoRow::Delay), delay_sync(0.03)}}),
                    {note_on(0)},
                    400});
    // LFO 2 swings LFO 1's amount (0 on its own) through zero: LFO 1 waits out its
    // delay through chunks in which it runs and chunks in which it does not.
    list.push_back({"lfo_on_a_delayed_lfos_amount",
                    join(lfo_on_volume(0.0, 0.5),
                         Settings{{lfo(0, LfoRow::Polarity), bipolar},
                                  {lfo(0, LfoRow::Delay), delay_sync(0.04)},
                                  {lfo(1, LfoRow::Target), lfo_target_sync(1, 36)}, // LFO 1 amount
                                  {lfo(1, LfoRow::Amount), 0.8},
                                  {lfo(1, LfoRow::Polarity), bipolar},
                                  {lfo(1, LfoRow::FrequencyRatio), 1.0},
                                  {lfo(1, LfoRow::Delay), delay_sync(0.008)}}),
                    {note_on(0), note_on(250)},
                    500});
    // The delay changed while the LFO waits, and the polarity while it runs.
    list.push_back({"delay_and_polarity_changed_during_the_note",
                    join(lfo_on_volume(0.0, 0.3), Settings{{lfo(0, LfoRow::Delay), delay_sync(0.05)}}),
                    {note_on(0), set(30, lfo(0, LfoRow::Delay), delay_sync(0.02)),
                     set(150, lfo(0, LfoRow::Polarity), bipolar), set(200, lfo(0, LfoRow::Delay), delay_sync(1.0))},
                    300});
    Settings full = all_operators_with_feedback();
    for (std::size_t j = 0; j < lfo_count; ++j) {
        full.insert(full.end(), {{lfo(j, LfoRow::Target), lfo_target_sync(j, heavy_patch_lfo_targets[j])},
                                 {lfo(j, LfoRow::Amount), 0.45 + 0.05 * static_cast<double>(j)},
                                 {lfo(j, LfoRow::Shape), 0.25 * static_cast<double>(j + 1)},
                                 {lfo(j, LfoRow::FrequencyRatio), 0.875},
                                 {lfo(j, LfoRow::Polarity), j % 2 == 0 ? bipolar : 0.0},
                                 {lfo(j, LfoRow::Delay), delay_sync(0.005 * static_cast<double>(j))}});
    }
    list.push_back({"all_lfos_bipolar_or_delayed", full, {note_on(0), note_on(60), note_off(250)}, 400});
    // The slots and the new LFO settings together: the wheel brings in a bipolar,
    // delayed vibrato through LFO 1's amount while the other slots move what a
    // delayed LFO 2 moves too.
    using S = ModulationSource;
    list.push_back({"six_slots_with_bipolar_delayed_lfos",
                    join(operator_two_modulating(0.2),
                         Settings{{lfo(0, LfoRow::Target), lfo_target_sync(0, 1)}, // master frequency
                                  {lfo(0, LfoRow::Amount), 0.0},
                                  {lfo(0, LfoRow::FrequencyRatio), 1.0},
                                  {lfo(0, LfoRow::Polarity), bipolar},
                                  {lfo(0, LfoRow::Delay), delay_sync(0.01)},
                                  {lfo(1, LfoRow::Target), lfo_target_sync(1, 9)},
                                  {lfo(1, LfoRow::Amount), 0.35},
                                  {lfo(1, LfoRow::Shape), 0.5},
                                  {lfo(1, LfoRow::Polarity), bipolar},
                                  {lfo(1, LfoRow::Delay), delay_sync(0.006)}},
                         six_slots({{S::ModWheel, 36, 0.8},
                                    {S::Velocity, 9, 0.3},
                                    {S::ChannelPressure, 9, -0.2},
                                    {S::KeyPressure, 4, 0.4},
                                    {S::Random, 13, 0.3},
                                    {S::PitchBend, 2, 0.2}})),
                    {note_on(0, 100), controller(15, 1, 40), controller(25, 33, 64), pressure(40, 90),
                     key_pressure(60, 70), bend(80, -0.5), controller(100, 1, 127), note_on(140, 60),
                     pressure(180, 10), note_off(260)},
                    360,
                    120.0,
                    52});
    return list;
}

std::vector<Scenario> scenarios() {
    std::vector<Scenario> list;
    list.push_back({"default_voice", {}, {note_on(0), note_off(150)}, 300});
    list.push_back({"fm_pair", operator_two_modulating(0.0), {note_on(0)}, 200});
    list.push_back({"feedback_alone", {{op(0, OperatorRow::Feedback), 0.7}}, {note_on(0)}, 200});
    list.push_back({"pure_modulator_chain_falls_silent",
                    {{op(0, OperatorRow::ModulationIndex), 0.0},
                     {op(1, OperatorRow::Volume), 0.5},
                     {op(2, OperatorRow::Volume), 0.5}},
                    {note_on(0)},
                    100});
    list.push_back({"operator_3_onto_noise_operator_2",
                    {{op(1, OperatorRow::Volume), 0.5},
                     {op(1, OperatorRow::WaveType), 1.0},
                     {op(1, OperatorRow::Additive), 0.5},
                     {op(2, OperatorRow::Volume), 0.5}},
                    {note_on(0)},
                    100});
    list.push_back({"noise_operator_1", {{op(0, OperatorRow::WaveType), 1.0}}, {note_on(0)}, 100});
    list.push_back({"hard_left_pan_with_spread",
                    join(operator_two_modulating(0.0),
                         std::vector<std::pair<std::size_t, double>>{{op(0, OperatorRow::Panning), 0.0},
                                                                     {op(1, OperatorRow::Panning), 1.0}}),
                    {note_on(0)},
                    100});
    list.push_back({"additive_half", operator_two_modulating(0.5), {note_on(0)}, 150});
    list.push_back({"glide_in_progress",
                    operator_two_modulating(0.2),
                    {note_on(0), set(10, op(0, OperatorRow::Volume), 0.2), set(12, op(0, OperatorRow::Feedback), 0.5),
                     set(20, op(1, OperatorRow::Panning), 0.9), set(25, op(0, OperatorRow::Volume), 0.45)},
                    120});
    const char* shapes[] = {"triangle", "saw", "reverse_saw", "square", "reverse_square"};
    for (int s = 0; s < 5; ++s) {
        list.push_back({std::string("lfo_shape_") + shapes[s], lfo_on_volume(0.25 * s, 0.25), {note_on(0)}, 400});
    }
    list.push_back(
        {"lfo_once",
         join(lfo_on_volume(0.0, 0.25), std::vector<std::pair<std::size_t, double>>{{lfo(0, LfoRow::Mode), 1.0}}),
         {note_on(0)},
         400});
    list.push_back({"lfo_on_master_frequency",
                    {{lfo(0, LfoRow::Target), lfo_target_sync(0, 1)},
                     {lfo(0, LfoRow::Amount), 0.55},
                     {lfo(0, LfoRow::BpmSync), 1.0},
                     {lfo(0, LfoRow::FrequencyRatio), 0.9}},
                    {note_on(0)},
                    400});
    for (double tempo : {60.0, 150.0}) {
        for (double bpm_sync : {0.0, 1.0}) {
            list.push_back(
                {"tempo_" + std::to_string(static_cast<int>(tempo)) + (bpm_sync == 0.0 ? "_sync_on" : "_sync_off"),
                 {{lfo(0, LfoRow::Target), lfo_target_sync(0, 2)},
                  {lfo(0, LfoRow::Amount), 0.3},
                  {lfo(0, LfoRow::BpmSync), bpm_sync},
                  {lfo(0, LfoRow::FrequencyRatio), 0.9}},
                 {note_on(0)},
                 300,
                 tempo});
        }
    }
    list.push_back({"lfo_on_another_lfos_amount",
                    join(lfo_on_volume(0.0, 0.4),
                         std::vector<std::pair<std::size_t, double>>{{lfo(1, LfoRow::Target), lfo_target_sync(1, 36)},
                                                                     {lfo(1, LfoRow::Amount), 0.7},
                                                                     {lfo(1, LfoRow::BpmSync), 1.0},
                                                                     {lfo(1, LfoRow::FrequencyRatio), 0.8}}),
                    {note_on(0)},
                    400});
    list.push_back({"lfos_on_operator_parameters",
                    join(operator_two_modulating(0.3),
                         std::vector<std::pair<std::size_t, double>>{
                             {lfo(0, LfoRow::Target), lfo_target_sync(0, 3)}, // Op. 1 pan
                             {lfo(0, LfoRow::Amount), 0.8},
                             {lfo(1, LfoRow::Target), lfo_target_sync(1, 12)}, // Op. 2 mod index
                             {lfo(1, LfoRow::Amount), 0.6},
                             {lfo(1, LfoRow::BpmSync), 1.0},
                             {lfo(1, LfoRow::FrequencyRatio), 0.9},
                             {lfo(2, LfoRow::Target), lfo_target_sync(2, 14)}, // Op. 2 freq ratio
                             {lfo(2, LfoRow::Amount), 0.55},
                             {lfo(2, LfoRow::FrequencyRatio), 1.0},
                             {lfo(3, LfoRow::Target), lfo_target_sync(3, 11)}, // Op. 2 additive
                             {lfo(3, LfoRow::Amount), 0.6},
                             {lfo(3, LfoRow::Shape), 1.0},
                             {lfo(3, LfoRow::FrequencyRatio), 1.0}}),
                    {note_on(0)},
                    400});
    // The benchmark's heavy patch: all four operators heard, each with feedback and
    // modulating the one below, four LFOs; released, so registers fall silent.
    Settings full = all_operators_with_feedback();
    for (std::size_t j = 0; j < lfo_count; ++j) {
        full.insert(full.end(), {{lfo(j, LfoRow::Target), lfo_target_sync(j, heavy_patch_lfo_targets[j])},
                                 {lfo(j, LfoRow::Amount), 0.55 + 0.05 * static_cast<double>(j)},
                                 {lfo(j, LfoRow::Shape), 0.25 * static_cast<double>(j)}});
    }
    list.push_back({"all_operators_with_feedback_and_lfos", full, {note_on(0), note_off(200)}, 300});
    list.push_back({"retrigger_during_release",
                    join(lfo_on_volume(0.5, 0.3),
                         std::vector<std::pair<std::size_t, double>>{{op(0, OperatorRow::AttackDuration), 0.01}}),
                    {note_on(0, 90), note_off(40), note_on(70, 0), note_off(120)},
                    1000});
    for (Scenario& scenario : settings_off_their_defaults()) {
        list.push_back(std::move(scenario));
    }
    for (Scenario& scenario : touch_and_keyboard()) {
        list.push_back(std::move(scenario));
    }
    for (Scenario& scenario : modulation_slots()) {
        list.push_back(std::move(scenario));
    }
    for (Scenario& scenario : bipolar_and_delayed_lfos()) {
        list.push_back(std::move(scenario));
    }
    list.push_back({"voice_end_after_short_release",
                    {{op(0, OperatorRow::ReleaseDuration), 0.0}},
                    {note_on(0), note_off(10), note_on(40), note_off(45)},
                    60,
                    120.0,
                    40});
    return list;
}

// Runs a scenario on one generator and on the reference; returns the generator's
// stream and the reference stream.
struct Streams {
    std::vector<double> generator;
    std::vector<double> reference;
};

using test::GeneratorUnderTest;
const GeneratorUnderTest& avx512 = test::avx512_generator;
const GeneratorUnderTest& paired = test::paired_avx_generator;
const GeneratorUnderTest& avx = test::avx_generator;
const GeneratorUnderTest& fallback = test::fallback_generator;

Streams run(const Scenario& scenario, const GeneratorUnderTest& generator) {
    const AudioGen& gen = generator.gen;
    const int frames_per_register = generator.frames_per_silence_test;
    ProcessingParameters parameters;
    ProcessingParameters reference_parameters;
    reference::Settings reference_settings;
    for (const auto& [index, value] : scenario.settings) {
        parameters.set_from_sync(index, value);
        reference_parameters.set_from_sync(index, value);
        reference_settings.set(index, value);
    }
    Voice voice(static_cast<std::uint8_t>(scenario.key));
    reference::Voice reference_voice(scenario.key);
    if (scenario.key_factor > 0.0)
        voice.key_frequency_factor = reference_voice.key_factor = scenario.key_factor;
    NoiseGenerator noise = NoiseGenerator::from_seed(seed);
    reference::Pcg32 reference_noise(seed);
    const EnvelopeCurveTable curve = make_envelope_curve_table();

    ChannelControllers controllers;
    reference::Channel reference_channel;

    Streams streams;
    double time = 0.0;
    double bend_position = 0.0;
    for (int c = 0; c < scenario.chunks; ++c) {
        for (const Event& e : scenario.events) {
            if (e.chunk != c)
                continue;
            const auto byte = static_cast<std::uint8_t>(e.value);
            if (e.kind == Event::NoteOn) {
                voice.press_key(byte);
                reference_voice.note_on(byte);
                voice.random = reference_voice.random = note_random(c);
            } else if (e.kind == Event::Controller) {
                if (e.index == 121) {
                    controllers.reset();
                    bend_position = 0.0;
                } else {
                    controllers.control_change(static_cast<std::uint8_t>(e.index), byte);
                }
                reference_channel.control_change(static_cast<int>(e.index), byte);
            } else if (e.kind == Event::Pressure) {
                controllers.channel_pressure(byte);
                reference_channel.pressure = byte;
            } else if (e.kind == Event::KeyPressure) {
                voice.set_key_pressure(byte);
                reference_voice.key_pressure = byte / 127.0;
            } else if (e.kind == Event::NoteOff) {
                voice.release_key();
                reference_voice.note_off();
            } else if (e.kind == Event::Bend) {
                bend_position = e.value;
            } else {
                parameters.set_from_sync(e.index, e.value);
                reference_parameters.set_from_sync(e.index, e.value);
                reference_settings.set(e.index, e.value);
            }
        }
        StereoChunk mix{};
        reference::Frames expected{};
        EXPECT_EQ(voice.active, reference_voice.active) << scenario.name << " chunk " << c;
        if (voice.active) {
            VoiceChunk chunk{};
            const ChunkClock clock{time, dt, scenario.tempo};
            ChannelSources sources = controllers.sources();
            sources.pitch_bend = bend_position;
            const ChunkParameters plain = read_chunk_parameters(parameters, clock, sources);
            prepare_voice_chunk(voice, parameters, plain, curve, noise, clock, gen, chunk);
            gen.render_voice(chunk, mix);
        }
        if (reference_voice.active) {
            reference::render_chunk(reference_voice, reference_parameters, reference_settings, reference_channel,
                                    reference_noise, time, dt, scenario.tempo, bend_position, frames_per_register,
                                    expected);
        }
        for (int n = 0; n < 16; ++n) {
            for (int ch = 0; ch < 2; ++ch) {
                streams.generator.push_back(mix.frames[n][ch]);
                streams.reference.push_back(expected.samples[n][ch]);
            }
        }
        time = time + 16.0 * dt;
    }
    EXPECT_EQ(noise.state(), reference_noise.state) << scenario.name;
    return streams;
}

double max_difference(const std::vector<double>& a, const std::vector<double>& b, std::size_t* where = nullptr) {
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = std::abs(a[i] - b[i]);
        if (!(d <= worst)) {
            worst = d;
            if (where)
                *where = i;
        }
    }
    return worst;
}

double peak(const std::vector<double>& samples) {
    double p = 0.0;
    for (double s : samples)
        p = std::max(p, std::abs(s));
    return p;
}

class GeneratorAgainstReference : public ::testing::TestWithParam<const GeneratorUnderTest*> {};

TEST_P(GeneratorAgainstReference, MatchesSampleBySample) {
    if (!runnable(*GetParam())) {
        GTEST_SKIP() << "this processor cannot run " << GetParam()->name;
    }
    for (const Scenario& scenario : scenarios()) {
        const Streams streams = run(scenario, *GetParam());
        std::size_t where = 0;
        const double difference = max_difference(streams.generator, streams.reference, &where);
        EXPECT_LE(difference, tolerance) << scenario.name << " at frame " << where / 2 << " channel " << where % 2;
        if (scenario.audible) {
            EXPECT_GT(peak(streams.reference), 0.01) << scenario.name << " should sound";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Generators, GeneratorAgainstReference, ::testing::Values(&avx512, &paired, &avx, &fallback),
                         test::generator_name);

// Index of the first sample whose bits differ, or the size when all agree.
std::size_t first_difference(const std::vector<double>& a, const std::vector<double>& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i]))
            return i;
    }
    return a.size();
}

// Eight lanes decide silence per pair of frames, as Avx does, and form every value
// in the same order: their output is that of Avx, bit for bit.
class EightLanes : public ::testing::TestWithParam<const GeneratorUnderTest*> {};

TEST_P(EightLanes, EqualAvxBitForBit) {
    if (!runnable(*GetParam())) {
        GTEST_SKIP() << "this processor cannot run " << GetParam()->name;
    }
    // On a processor without AVX-512, audio_gen(Avx512) is Avx: never compared with itself.
    ASSERT_NE(&GetParam()->gen, &avx.gen);
    const unsigned long partial_adds_before = test::paired_avx_partial_add_count;
    for (const Scenario& scenario : scenarios()) {
        const Streams eight = run(scenario, *GetParam());
        const Streams four = run(scenario, avx);
        ASSERT_EQ(eight.generator.size(), four.generator.size());
        const std::size_t at = first_difference(eight.generator, four.generator);
        EXPECT_EQ(at, four.generator.size()) << scenario.name << " at frame " << at / 2 << " channel " << at % 2;
    }
    if (GetParam() == &paired) {
        // The scenarios reach registers whose two pairs differ in the silence test.
        EXPECT_GT(test::paired_avx_partial_add_count, partial_adds_before);
    }
}

INSTANTIATE_TEST_SUITE_P(Generators, EightLanes, ::testing::Values(&avx512, &paired), test::generator_name);

// Avx and Fallback differ only where the silence test looks at a register of two
// frames instead of one; everywhere else they agree.
TEST(Generators, AvxAndFallbackAgree) {
    if (!runnable(avx)) {
        GTEST_SKIP() << "no AVX on this processor";
    }
    for (const Scenario& scenario : scenarios()) {
        const Streams four = run(scenario, avx);
        const Streams two = run(scenario, fallback);
        std::size_t compared = 0;
        for (std::size_t i = 0; i < four.generator.size(); ++i) {
            if (std::abs(four.reference[i] - two.reference[i]) > tolerance)
                continue;
            ++compared;
            ASSERT_NEAR(four.generator[i], two.generator[i], tolerance)
                << scenario.name << " at frame " << i / 2 << " channel " << i % 2;
        }
        EXPECT_GT(compared, four.generator.size() * 9 / 10) << scenario.name;
    }
}

} // namespace
} // namespace quenmira
