"""Stand-in for the companion web service, used by the end-to-end tests of the desktop companion."""
