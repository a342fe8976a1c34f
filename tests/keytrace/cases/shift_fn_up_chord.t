# Shift down, Fn down, then Up, and never a character 0. The chord is decided at the Fn byte: the Windows
# key, Shift back at rest, so the Up after it is a plain Up, whether it comes 2 ms later or in the same
# burst as the Fn.
at 101 send 2a
at 103 send 73
at 105 send 48
at 181 send c8
at 183 send f3
at 185 send aa
at 301 send 2a
at 303 send 73 48
at 381 send c8 f3 aa
run 600
---
103 key 5b down
103 key 5b up
103 pulse
105 key 00 down
105 key 00 up
105 post 26 80 0 0
105 post 26 20000 1 0
105 pulse
303 key 5b down
303 key 5b up
303 pulse
303 key 00 down
303 key 00 up
303 post 26 80 0 0
303 post 26 20000 1 0
303 pulse
