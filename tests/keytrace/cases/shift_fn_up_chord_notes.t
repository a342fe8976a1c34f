# The chord of Shift, Fn and Up in the note-taking program, with Fn and Up in one burst: the Windows key at
# the Fn byte, then a plain Up, once each, and never a character 0.
at 0 foreground Notes
at 101 send 2a
at 103 send 73 48
at 181 send c8 f3 aa
run 400
---
103 key 5b down
103 key 5b up
103 pulse
103 key 00 down
103 key 00 up
103 post 26 80 0 0
103 post 26 20000 1 0
103 pulse
