// Replaced by the GTK/WebKitGTK backend.
