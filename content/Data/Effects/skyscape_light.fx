// glfx 1
// The sky dome: its texture times the vertex colours the sky computes,
// unlit and without fog, behind everything (no depth is written). The sky
// gives no matrices: the device transforms place it.
texture tex0;

technique Dome
{
    pass P0
    {
        Lighting = false;
        FogEnable = false;
        ZWriteEnable = false;
        CullMode = None;
        Texture[0] = <tex0>;
        ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
        AlphaOp[0] = SelectArg1; AlphaArg1[0] = Diffuse;
    }
}
