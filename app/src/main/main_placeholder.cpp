// Replaced by start-up, set-up step, page scripts, hooks and the settings read.
