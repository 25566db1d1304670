// glfx 1
// Cloud sprites: the cloud texture times the vertex colour, blended by their
// alpha, unlit and without fog, depth tested but not written.
texture tex0;

technique Cloud
{
    pass P0
    {
        Lighting = false;
        FogEnable = false;
        ZWriteEnable = false;
        CullMode = None;
        Texture[0] = <tex0>;
        ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
        AlphaOp[0] = Modulate; AlphaArg1[0] = Texture; AlphaArg2[0] = Diffuse;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
    }
}
