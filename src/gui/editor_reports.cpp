#include "gui/editor_reports.hpp"

namespace quenmira {

void EditorReports::automate(int index, float value) { report({Report::Kind::Automate, index, value}); }

void EditorReports::begin_edit(int index) { report({Report::Kind::BeginEdit, index}); }

void EditorReports::end_edit(int index) { report({Report::Kind::EndEdit, index}); }

void EditorReports::update_display() { report({Report::Kind::UpdateDisplay}); }

void EditorReports::hold() {
    const std::lock_guard lock(mutex_);
    held_ = true;
}

void EditorReports::send_held() {
    std::vector<Report> held;
    {
        const std::lock_guard lock(mutex_);
        held.swap(reports_);
        held_ = false;
    }
    for (const Report& r : held) {
        send(r);
    }
}

// The lock is never held while the host is called: a report already on its
// way when the host starts closing must not keep hold() waiting.
void EditorReports::report(const Report& report) {
    {
        const std::lock_guard lock(mutex_);
        if (held_) {
            keep(report);
            return;
        }
    }
    send(report);
}

void EditorReports::keep(const Report& report) {
    if (report.kind == Report::Kind::Automate) {
        for (auto r = reports_.rbegin(); r != reports_.rend(); ++r) {
            if (r->index != report.index || r->kind == Report::Kind::UpdateDisplay) {
                continue;
            }
            if (r->kind == Report::Kind::Automate) {
                r->value = report.value;
                return;
            }
            break; // a gesture mark of the parameter: the value comes after it
        }
    }
    reports_.push_back(report);
}

void EditorReports::send(const Report& report) {
    switch (report.kind) {
    case Report::Kind::Automate: host_.automate(report.index, report.value); break;
    case Report::Kind::BeginEdit: host_.begin_edit(report.index); break;
    case Report::Kind::EndEdit: host_.end_edit(report.index); break;
    case Report::Kind::UpdateDisplay: host_.update_display(); break;
    }
}

} // namespace quenmira
