// Replaced by the schedule model.
