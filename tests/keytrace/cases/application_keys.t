# The four application keys send the Windows key with application button 1 to 4 at once, with feedback;
# nothing is left to type or repeat.
sound on
at 21 send 71
at 41 send f1
at 61 send 72
at 81 send f2
at 101 send 74
at 121 send f4
at 141 send 75
at 461 send f5
run 600
---
21 key 5b down
21 key c1 down
21 key 5b up
21 key c1 up
21 pulse
21 sound 0
61 key 5b down
61 key c2 down
61 key 5b up
61 key c2 up
61 pulse
61 sound 0
101 key 5b down
101 key c3 down
101 key 5b up
101 key c3 up
101 pulse
101 sound 0
141 key 5b down
141 key c4 down
141 key 5b up
141 key c4 up
141 pulse
141 sound 0
