// Replaced by the report export module.
