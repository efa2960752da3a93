# A small table of rooms for the scripts' test: one every build takes, one others build on, one
# without labels, one a switch leaves out, and one only a switch or its label takes in.
skelvane_room(base   LABELS quick ALWAYS)
skelvane_room(shared LABELS one)
skelvane_room(frames)
skelvane_room(near   LABELS two quick BUILDS_ON shared frames NOT_WITH NEAR_OFF)
skelvane_room(far    LABELS three     BUILDS_ON near          WITH FAR_ON)
