// The recording stand-in of the graphics core.
