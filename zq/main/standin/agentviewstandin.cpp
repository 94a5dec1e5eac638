// The agent view's library makes every call the game clients make of it:
// this stand-in library only brings it, with the client world it reads.
