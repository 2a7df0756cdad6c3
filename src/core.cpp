// quenmira_core gathers the subsystem libraries; it has no code of its own.
